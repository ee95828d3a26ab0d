#pragma once

#include "markup/MarkupElement.h"

#include <QColor>
#include <QFont>
#include <QRectF>
#include <QSizeF>

class QPainter;
class QTextLayout;

namespace morvex {

// Lays out and draws a parsed markup text. Everything it builds lives only for one call.
class MarkupRenderer {
public:
    // Text is drawn in `font` and `foreground` where the markup does not say otherwise.
    MarkupRenderer(QFont font, QColor foreground);

    // Draws `root` filling `area`, and nothing outside it.
    void Paint(QPainter& painter, const MarkupElement& root, const QRectF& area) const;

private:
    // The size the element asks for when it may be `availableWidth` wide.
    QSizeF Measure(const MarkupElement& element, qreal availableWidth) const;
    void Draw(QPainter& painter, const MarkupElement& element, const QRectF& slot) const;
    void DrawBorder(QPainter& painter, const MarkupElement& border, const QRectF& rect) const;
    // Lays the text block's runs out in lines of `width`; returns the size they take.
    QSizeF LayOutText(QTextLayout& layout, const MarkupElement& textBlock, qreal width) const;
    QFont FontFor(const MarkupTextStyle& style) const;
    QColor ForegroundFor(const MarkupTextStyle& style) const;

    QFont m_font;
    QColor m_foreground;
};

} // namespace morvex
