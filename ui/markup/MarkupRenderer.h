#pragma once

#include "markup/MarkupElement.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;
class QTextLayout;

namespace morvex {

// Draws a parsed markup text with Qt where the shared layout (markup/MarkupLayout) places its
// elements. Everything it builds lives only for one call.
class MarkupRenderer {
public:
    // Text is drawn in `font` and `foreground` where the markup does not say otherwise.
    MarkupRenderer(QFont font, QColor foreground);

    // Draws `root` filling `area`, and nothing outside it.
    void Paint(QPainter& painter, const MarkupElement& root, const QRectF& area) const;

private:
    class Canvas;

    // Lays the text block's runs out in lines of `width`; returns the size they take.
    QSizeF LayOutText(QTextLayout& layout, const MarkupElement& textBlock, qreal width) const;
    QFont FontFor(const MarkupTextStyle& style) const;
    QColor ForegroundFor(const MarkupTextStyle& style) const;

    QFont m_font;
    QColor m_foreground;
};

} // namespace morvex
