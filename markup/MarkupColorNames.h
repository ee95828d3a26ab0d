#pragma once

#include "markup/MarkupColor.h"

#include <optional>
#include <span>
#include <string_view>

namespace morvex {

// A colour name of the markup texts and the colour it stands for.
struct NamedMarkupColor {
    std::u16string_view name; // in lower case
    MarkupColor color;
};

// Every colour name the markup knows: the SVG and CSS colour keywords ("gray", "steelblue"), and
// "transparent". In alphabetical order.
std::span<const NamedMarkupColor> MarkupColorNames();

// The colour called `name`, in any letter case; nothing for a name that is not in the list.
std::optional<MarkupColor> MarkupColorNamed(std::u16string_view name);

} // namespace morvex
