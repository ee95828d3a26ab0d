#pragma once

#include "markup/MarkupColor.h"
#include "markup/MarkupTextStyle.h"
#include "markup/MarkupThickness.h"

#include <optional>
#include <string>
#include <vector>

namespace morvex {

// One element of a parsed markup text. The four kinds share one node type; each uses the fields
// its attributes fill and leaves the others at their defaults. Text is UTF-16, as both toolkits
// draw it.
struct MarkupElement {
    enum class Kind { Border, StackPanel, TextBlock, Run };
    enum class Alignment { Stretch, Start, Center, End };
    enum class Wrapping { NoWrap, Wrap, WrapWithOverflow };

    Kind kind = Kind::TextBlock;

    // Border and TextBlock.
    MarkupThickness padding;
    // Border.
    MarkupThickness borderThickness;
    std::optional<MarkupColor> borderBrush;
    std::optional<MarkupColor> background;
    // StackPanel; Start is left or top, End right or bottom.
    Alignment horizontalAlignment = Alignment::Stretch;
    Alignment verticalAlignment = Alignment::Stretch;
    // TextBlock.
    Wrapping wrapping = Wrapping::NoWrap;
    // The text style in force here: the element's own values over those of its ancestors.
    MarkupTextStyle style;
    // Run: its text, white space already collapsed. A TextBlock's loose text becomes runs too.
    std::u16string text;
    // Border: at most one; StackPanel: stacked top to bottom; TextBlock: runs.
    std::vector<MarkupElement> children;

    friend bool operator==(const MarkupElement&, const MarkupElement&) = default;
};

} // namespace morvex
