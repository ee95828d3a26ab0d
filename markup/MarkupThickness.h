#pragma once

namespace morvex {

// The widths of a box's four edges in pixels, as Padding and BorderThickness give them.
struct MarkupThickness {
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;

    friend bool operator==(const MarkupThickness&, const MarkupThickness&) = default;
};

} // namespace morvex
