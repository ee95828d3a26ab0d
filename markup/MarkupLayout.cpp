#include "markup/MarkupLayout.h"

#include <algorithm>
#include <cmath>

namespace morvex {
namespace {

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;

double Offset(Alignment alignment, double room) {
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
MarkupRect Aligned(const MarkupRect& slot, const MarkupSize& desired, Alignment horizontal,
                   Alignment vertical) {
    const double width =
        horizontal == Alignment::Stretch ? slot.width : std::min(desired.width, slot.width);
    const double height =
        vertical == Alignment::Stretch ? slot.height : std::min(desired.height, slot.height);
    return {std::round(slot.left + Offset(horizontal, slot.width - width)),
            std::round(slot.top + Offset(vertical, slot.height - height)), width, height};
}

} // namespace

MarkupRect MarkupLayout::Shrunk(const MarkupRect& rect, const MarkupThickness& edges) const {
    const double left = edges.left * m_scale;
    const double top = edges.top * m_scale;
    return {rect.left + left, rect.top + top,
            std::max(0.0, rect.width - left - edges.right * m_scale),
            std::max(0.0, rect.height - top - edges.bottom * m_scale)};
}

void MarkupLayout::Paint(const MarkupElement& root, const MarkupRect& area) {
    Draw(root, area);
}

MarkupSize MarkupLayout::Measure(const MarkupElement& element, double availableWidth) {
    switch (element.kind) {
    case Kind::Border: {
        const MarkupThickness& edge = element.borderThickness;
        const MarkupThickness& padding = element.padding;
        const double across = (edge.left + edge.right + padding.left + padding.right) * m_scale;
        const double down = (edge.top + edge.bottom + padding.top + padding.bottom) * m_scale;
        const MarkupSize child =
            element.children.empty()
                ? MarkupSize{}
                : Measure(element.children.front(), std::max(0.0, availableWidth - across));
        return {child.width + across, child.height + down};
    }
    case Kind::StackPanel: {
        MarkupSize size;
        for (const MarkupElement& child : element.children) {
            const MarkupSize childSize = Measure(child, availableWidth);
            size.width = std::max(size.width, childSize.width);
            size.height += childSize.height;
        }
        return size;
    }
    case Kind::TextBlock: {
        const MarkupThickness& padding = element.padding;
        const double across = (padding.left + padding.right) * m_scale;
        const MarkupSize text =
            m_canvas.MeasureText(element, std::max(0.0, availableWidth - across));
        return {text.width + across, text.height + (padding.top + padding.bottom) * m_scale};
    }
    case Kind::Run:
        break;
    }
    return {};
}

void MarkupLayout::Draw(const MarkupElement& element, const MarkupRect& slot) {
    MarkupRect rect = slot;
    if (element.kind == Kind::StackPanel) {
        rect = Aligned(slot, Measure(element, slot.width), element.horizontalAlignment,
                       element.verticalAlignment);
    }
    if (rect.IsEmpty()) {
        return;
    }
    m_canvas.BeginClip(rect);
    switch (element.kind) {
    case Kind::Border: {
        const MarkupRect inner = Shrunk(rect, element.borderThickness);
        m_canvas.DrawBorder(element, rect, inner);
        if (!element.children.empty()) {
            Draw(element.children.front(), Shrunk(inner, element.padding));
        }
        break;
    }
    case Kind::StackPanel: {
        double top = rect.top;
        for (const MarkupElement& child : element.children) {
            const double height = Measure(child, rect.width).height;
            Draw(child, {rect.left, top, rect.width, height});
            top += height;
        }
        break;
    }
    case Kind::TextBlock:
        m_canvas.DrawTextBlock(element, Shrunk(rect, element.padding));
        break;
    case Kind::Run:
        break;
    }
    m_canvas.EndClip();
}

} // namespace morvex
