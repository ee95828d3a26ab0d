#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <optional>

namespace morvex {

// How text is drawn, as far as the markup says; what it leaves open comes from the widget.
struct MarkupTextStyle {
    std::optional<QString> fontFamily;
    std::optional<qreal> fontPixelSize;
    std::optional<QFont::Weight> fontWeight;
    std::optional<QColor> foreground;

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
