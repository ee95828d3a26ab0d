#pragma once

#include "markup/MarkupElement.h"

namespace morvex {

struct MarkupSize {
    double width = 0;
    double height = 0;
};

// A place on the canvas, in its pixels.
struct MarkupRect {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;

    double Right() const { return left + width; }
    double Bottom() const { return top + height; }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

// What a toolkit does for a markup document's layout (MarkupLayout): it measures a text block's
// runs and draws what the layout has placed.
class MarkupCanvas {
public:
    virtual ~MarkupCanvas() = default;

    // The size the text block's runs take when their lines may be `width` wide, in whole pixels.
    virtual MarkupSize MeasureText(const MarkupElement& textBlock, double width) = 0;
    // Nothing is drawn outside `clip` (and the clips it is within) until the matching EndClip.
    virtual void BeginClip(const MarkupRect& clip) = 0;
    virtual void EndClip() = 0;
    // A border: its edges, between `outer` and `inner`, in its brush; `inner` in its background.
    virtual void DrawBorder(const MarkupElement& border, const MarkupRect& outer,
                            const MarkupRect& inner) = 0;
    // A text block's runs laid out in lines from the top left of `content`.
    virtual void DrawTextBlock(const MarkupElement& textBlock, const MarkupRect& content) = 0;
};

// How a markup document is laid out, the same on every toolkit: a Border puts its thickness and
// its padding around its one child; a StackPanel stacks its children top to bottom and takes the
// place its alignments give it in its slot, at whole pixels so that text stays sharp; a TextBlock
// puts its padding around its runs. Each element draws only inside its own place. The markup's
// lengths are pixels of a screen at 100 %: `scale` times as many are drawn (2 at 200 %; 1 where
// the toolkit scales what it draws itself).
class MarkupLayout {
public:
    MarkupLayout(MarkupCanvas& canvas, double scale) : m_canvas(canvas), m_scale(scale) {}

    // Draws `root` filling `area`.
    void Paint(const MarkupElement& root, const MarkupRect& area);
    // The size `element` asks for when it may be `availableWidth` wide.
    MarkupSize Measure(const MarkupElement& element, double availableWidth);

private:
    void Draw(const MarkupElement& element, const MarkupRect& slot);
    // `rect` less `edges` (at the layout's scale) on each side, never less than nothing.
    MarkupRect Shrunk(const MarkupRect& rect, const MarkupThickness& edges) const;

    MarkupCanvas& m_canvas;
    double m_scale;
};

} // namespace morvex
