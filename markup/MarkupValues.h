#pragma once

#include "markup/MarkupColor.h"
#include "markup/MarkupFontWeight.h"
#include "markup/MarkupThickness.h"

#include <optional>
#include <string_view>

namespace morvex {

// Attribute values of the markup texts. Each returns nothing for a value it does not accept;
// blanks around a value do not count.

// A colour name ("Gray", "Red", "SteelBlue": those of MarkupColorNames, in any letter case) or
// #rgb, #argb, #rrggbb, #aarrggbb.
std::optional<MarkupColor> ParseMarkupColor(std::u16string_view text);

// A length in pixels: a number from 0 up to a size no box of the program comes near.
std::optional<double> ParseMarkupLength(std::u16string_view text);

// A font size in pixels: a length above 0.
std::optional<double> ParseMarkupFontSize(std::u16string_view text);

// One length for all edges, two for left/right and top/bottom, or four for left, top, right,
// bottom; separated by commas or blanks.
std::optional<MarkupThickness> ParseMarkupThickness(std::u16string_view text);

// A weight name from Thin to UltraBlack ("Normal", "Bold", ...), in any letter case.
std::optional<MarkupFontWeight> ParseMarkupFontWeight(std::u16string_view text);

} // namespace morvex
