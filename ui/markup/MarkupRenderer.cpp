#include "ui/markup/MarkupRenderer.h"

#include "markup/MarkupLayout.h"

#include <QList>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvex {
namespace {

using Wrapping = MarkupElement::Wrapping;

QTextOption::WrapMode WrapModeFor(Wrapping wrapping) {
    switch (wrapping) {
    case Wrapping::Wrap:
        // A word longer than the line is broken too, so nothing sticks out.
        return QTextOption::WrapAtWordBoundaryOrAnywhere;
    case Wrapping::WrapWithOverflow:
        return QTextOption::WordWrap;
    case Wrapping::NoWrap:
        break;
    }
    return QTextOption::NoWrap;
}

// The shared document's plain values as Qt's, here where they are drawn.
QRectF Rect(const MarkupRect& rect) {
    return {rect.left, rect.top, rect.width, rect.height};
}

QColor Color(const MarkupColor& color) {
    return {color.red, color.green, color.blue, color.alpha};
}

QString Text(const std::u16string& text) {
    return QStringView(text).toString();
}

// The weights share the 100 to 900 scale.
QFont::Weight Weight(MarkupFontWeight weight) {
    return static_cast<QFont::Weight>(static_cast<int>(weight));
}

} // namespace

MarkupRenderer::MarkupRenderer(QFont font, QColor foreground)
    : m_font(std::move(font)), m_foreground(foreground) {}

// The renderer's drawing on one painter, for the shared layout.
class MarkupRenderer::Canvas final : public MarkupCanvas {
public:
    Canvas(const MarkupRenderer& renderer, QPainter& painter)
        : m_renderer(renderer), m_painter(painter) {}

    MarkupSize MeasureText(const MarkupElement& textBlock, double width) override {
        QTextLayout layout;
        const QSizeF size = m_renderer.LayOutText(layout, textBlock, width);
        return {size.width(), size.height()};
    }
    void BeginClip(const MarkupRect& clip) override {
        m_painter.save();
        m_painter.setClipRect(Rect(clip), Qt::IntersectClip);
    }
    void EndClip() override { m_painter.restore(); }
    void DrawBorder(const MarkupElement& border, const MarkupRect& outer,
                    const MarkupRect& inner) override {
        if (border.borderBrush) {
            const QColor color = Color(*border.borderBrush);
            m_painter.fillRect(QRectF(outer.left, outer.top, outer.width, inner.top - outer.top),
                               color);
            m_painter.fillRect(
                QRectF(outer.left, inner.Bottom(), outer.width, outer.Bottom() - inner.Bottom()),
                color);
            m_painter.fillRect(QRectF(outer.left, inner.top, inner.left - outer.left, inner.height),
                               color);
            m_painter.fillRect(
                QRectF(inner.Right(), inner.top, outer.Right() - inner.Right(), inner.height),
                color);
        }
        if (border.background) {
            m_painter.fillRect(Rect(inner), Color(*border.background));
        }
    }
    void DrawTextBlock(const MarkupElement& textBlock, const MarkupRect& content) override {
        QTextLayout layout;
        m_renderer.LayOutText(layout, textBlock, content.width);
        m_painter.setPen(m_renderer.ForegroundFor(textBlock.style));
        layout.draw(&m_painter, QPointF(content.left, content.top));
    }

private:
    const MarkupRenderer& m_renderer;
    QPainter& m_painter;
};

void MarkupRenderer::Paint(QPainter& painter, const MarkupElement& root, const QRectF& area) const {
    Canvas canvas(*this, painter);
    // Qt scales what it draws to the screen itself: the markup's lengths are its pixels.
    MarkupLayout(canvas, 1).Paint(root, {area.left(), area.top(), area.width(), area.height()});
}

QSizeF MarkupRenderer::LayOutText(QTextLayout& layout, const MarkupElement& textBlock,
                                  qreal width) const {
    QString text;
    QList<QTextLayout::FormatRange> formats;
    for (const MarkupElement& run : textBlock.children) {
        if (run.text.empty()) {
            continue;
        }
        QTextLayout::FormatRange range;
        range.start = static_cast<int>(text.size());
        range.length = static_cast<int>(run.text.size());
        range.format.setFont(FontFor(run.style));
        range.format.setForeground(ForegroundFor(run.style));
        formats.append(range);
        text += Text(run.text);
    }
    // A line feed can only come from a Text attribute; it breaks the line there.
    text.replace(u'\n', QChar::LineSeparator);

    layout.setText(text);
    layout.setFont(FontFor(textBlock.style));
    layout.setFormats(formats);
    QTextOption option;
    option.setWrapMode(WrapModeFor(textBlock.wrapping));
    layout.setTextOption(option);

    qreal height = 0;
    qreal textWidth = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, height));
        height += line.height();
        textWidth = std::max(textWidth, line.naturalTextWidth());
    }
    layout.endLayout();
    // Whole pixels up, so that laying the text out again in its measured width breaks it the same.
    return {std::ceil(textWidth), std::ceil(height)};
}

QFont MarkupRenderer::FontFor(const MarkupTextStyle& style) const {
    QFont font = m_font;
    if (style.fontFamily) {
        font.setFamilies({Text(*style.fontFamily)});
    }
    if (style.fontPixelSize) {
        font.setPixelSize(std::max(1, static_cast<int>(std::lround(*style.fontPixelSize))));
    }
    if (style.fontWeight) {
        font.setWeight(Weight(*style.fontWeight));
    }
    return font;
}

QColor MarkupRenderer::ForegroundFor(const MarkupTextStyle& style) const {
    return style.foreground ? Color(*style.foreground) : m_foreground;
}

} // namespace morvex
