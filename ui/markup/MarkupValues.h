#pragma once

#include "ui/markup/MarkupThickness.h"

#include <QColor>
#include <QFont>
#include <QStringView>
#include <optional>

namespace morvex {

// Attribute values of the markup texts. Each returns nothing for a value it does not accept.

// A colour name ("Gray", "Red", "SteelBlue": the names QColor knows, in any letter case) or
// #rgb, #argb, #rrggbb, #aarrggbb.
std::optional<QColor> ParseMarkupColor(QStringView text);

// A length in pixels: a number from 0 up to a size no box of the program comes near.
std::optional<qreal> ParseMarkupLength(QStringView text);

// A font size in pixels: a length above 0.
std::optional<qreal> ParseMarkupFontSize(QStringView text);

// One length for all edges, two for left/right and top/bottom, or four for left, top, right,
// bottom; separated by commas or blanks.
std::optional<MarkupThickness> ParseMarkupThickness(QStringView text);

// A weight name from Thin to UltraBlack ("Normal", "Bold", ...), in any letter case.
std::optional<QFont::Weight> ParseMarkupFontWeight(QStringView text);

} // namespace morvex
