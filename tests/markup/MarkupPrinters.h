#pragma once

// Readable failure messages for the document's plain values.
#include "markup/MarkupColor.h"
#include "markup/MarkupThickness.h"

#include <cstdio>
#include <ostream>

namespace morvex {

inline void PrintTo(const MarkupColor& color, std::ostream* out) {
    char text[10];
    std::snprintf(text, sizeof text, "#%02x%02x%02x%02x", color.alpha, color.red, color.green,
                  color.blue);
    *out << text;
}

inline void PrintTo(const MarkupThickness& thickness, std::ostream* out) {
    *out << thickness.left << ',' << thickness.top << ',' << thickness.right << ','
         << thickness.bottom;
}

} // namespace morvex
