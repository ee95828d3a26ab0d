#pragma once

#include <QMarginsF>

namespace morvex {

// The widths of a box's four edges in pixels, as Padding and BorderThickness give them.
struct MarkupThickness {
    qreal left = 0;
    qreal top = 0;
    qreal right = 0;
    qreal bottom = 0;

    QMarginsF ToMargins() const { return {left, top, right, bottom}; }

    friend bool operator==(const MarkupThickness&, const MarkupThickness&) = default;
};

} // namespace morvex
