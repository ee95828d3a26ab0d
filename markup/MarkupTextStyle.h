#pragma once

#include "markup/MarkupColor.h"
#include "markup/MarkupFontWeight.h"

#include <optional>
#include <string>

namespace morvex {

// How text is drawn, as far as the markup says; what it leaves open comes from the control.
struct MarkupTextStyle {
    std::optional<std::u16string> fontFamily;
    std::optional<double> fontPixelSize;
    std::optional<MarkupFontWeight> fontWeight;
    std::optional<MarkupColor> foreground;

    // This style with every value that `own` sets taken from `own`: how an element inherits.
    MarkupTextStyle OverriddenBy(const MarkupTextStyle& own) const {
        return {own.fontFamily ? own.fontFamily : fontFamily,
                own.fontPixelSize ? own.fontPixelSize : fontPixelSize,
                own.fontWeight ? own.fontWeight : fontWeight,
                own.foreground ? own.foreground : foreground};
    }

    friend bool operator==(const MarkupTextStyle&, const MarkupTextStyle&) = default;
};

} // namespace morvex
