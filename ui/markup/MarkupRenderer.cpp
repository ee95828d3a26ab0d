#include "ui/markup/MarkupRenderer.h"

#include <QList>
#include <QPainter>
#include <QTextLayout>
#include <QTextOption>
#include <algorithm>
#include <cmath>
#include <utility>

namespace morvex {
namespace {

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;
using Wrapping = MarkupElement::Wrapping;

qreal Offset(Alignment alignment, qreal room) {
    switch (alignment) {
    case Alignment::Center:
        return room / 2;
    case Alignment::End:
        return room;
    case Alignment::Stretch:
    case Alignment::Start:
        break;
    }
    return 0;
}

// Where an element of `desired` size goes in `slot`. Whole pixels keep text sharp.
QRectF Aligned(const QRectF& slot, const QSizeF& desired, Alignment horizontal,
               Alignment vertical) {
    const qreal width =
        horizontal == Alignment::Stretch ? slot.width() : std::min(desired.width(), slot.width());
    const qreal height =
        vertical == Alignment::Stretch ? slot.height() : std::min(desired.height(), slot.height());
    return {std::round(slot.left() + Offset(horizontal, slot.width() - width)),
            std::round(slot.top() + Offset(vertical, slot.height() - height)), width, height};
}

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
QMarginsF Margins(const MarkupThickness& thickness) {
    return {thickness.left, thickness.top, thickness.right, thickness.bottom};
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

QRectF Shrunk(const QRectF& rect, const QMarginsF& margins) {
    const QRectF inner = rect.marginsRemoved(margins);
    return {inner.topLeft(),
            QSizeF(std::max<qreal>(0, inner.width()), std::max<qreal>(0, inner.height()))};
}

} // namespace

MarkupRenderer::MarkupRenderer(QFont font, QColor foreground)
    : m_font(std::move(font)), m_foreground(foreground) {}

void MarkupRenderer::Paint(QPainter& painter, const MarkupElement& root, const QRectF& area) const {
    Draw(painter, root, area);
}

QSizeF MarkupRenderer::Measure(const MarkupElement& element, qreal availableWidth) const {
    switch (element.kind) {
    case Kind::Border: {
        const QMarginsF edges = Margins(element.borderThickness) + Margins(element.padding);
        const qreal inner = std::max<qreal>(0, availableWidth - edges.left() - edges.right());
        const QSizeF child =
            element.children.empty() ? QSizeF(0, 0) : Measure(element.children.front(), inner);
        return child.grownBy(edges);
    }
    case Kind::StackPanel: {
        QSizeF size(0, 0);
        for (const MarkupElement& child : element.children) {
            const QSizeF childSize = Measure(child, availableWidth);
            size.setWidth(std::max(size.width(), childSize.width()));
            size.setHeight(size.height() + childSize.height());
        }
        return size;
    }
    case Kind::TextBlock: {
        const QMarginsF padding = Margins(element.padding);
        QTextLayout layout;
        const qreal width = std::max<qreal>(0, availableWidth - padding.left() - padding.right());
        return LayOutText(layout, element, width).grownBy(padding);
    }
    case Kind::Run:
        break;
    }
    return {0, 0};
}

void MarkupRenderer::Draw(QPainter& painter, const MarkupElement& element,
                          const QRectF& slot) const {
    QRectF rect = slot;
    if (element.kind == Kind::StackPanel) {
        rect = Aligned(slot, Measure(element, slot.width()), element.horizontalAlignment,
                       element.verticalAlignment);
    }
    if (rect.isEmpty()) {
        return;
    }
    painter.save();
    painter.setClipRect(rect, Qt::IntersectClip);
    switch (element.kind) {
    case Kind::Border:
        DrawBorder(painter, element, rect);
        break;
    case Kind::StackPanel: {
        qreal top = rect.top();
        for (const MarkupElement& child : element.children) {
            const qreal height = Measure(child, rect.width()).height();
            Draw(painter, child, QRectF(rect.left(), top, rect.width(), height));
            top += height;
        }
        break;
    }
    case Kind::TextBlock: {
        const QRectF content = Shrunk(rect, Margins(element.padding));
        QTextLayout layout;
        LayOutText(layout, element, content.width());
        painter.setPen(ForegroundFor(element.style));
        layout.draw(&painter, content.topLeft());
        break;
    }
    case Kind::Run:
        break;
    }
    painter.restore();
}

void MarkupRenderer::DrawBorder(QPainter& painter, const MarkupElement& border,
                                const QRectF& rect) const {
    const MarkupThickness& edge = border.borderThickness;
    const QRectF inner = Shrunk(rect, Margins(edge));
    if (border.borderBrush) {
        const QColor color = Color(*border.borderBrush);
        const qreal middle = std::max<qreal>(0, rect.height() - edge.top - edge.bottom);
        painter.fillRect(QRectF(rect.left(), rect.top(), rect.width(), edge.top), color);
        painter.fillRect(
            QRectF(rect.left(), rect.bottom() - edge.bottom, rect.width(), edge.bottom), color);
        painter.fillRect(QRectF(rect.left(), rect.top() + edge.top, edge.left, middle), color);
        painter.fillRect(
            QRectF(rect.right() - edge.right, rect.top() + edge.top, edge.right, middle), color);
    }
    if (border.background) {
        painter.fillRect(inner, Color(*border.background));
    }
    if (!border.children.empty()) {
        Draw(painter, border.children.front(), Shrunk(inner, Margins(border.padding)));
    }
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
