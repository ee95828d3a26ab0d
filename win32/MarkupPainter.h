#pragma once

#include "markup/MarkupElement.h"
#include "win32/GdiObjects.h"

#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace morvex {

// Lays out and draws a parsed markup text with GDI: borders and backgrounds, padding, stacked
// text blocks aligned in their place, runs of text in their own colour, face, size and weight,
// broken into lines where the text block wraps, each element clipped to its place. The markup's
// lengths are pixels at 100 %, drawn scaled to the density given. Everything it makes lives only
// as long as the painter.
class MarkupPainter {
public:
    // Draws on `dc`; text in `font` and `foreground` where the markup does not say otherwise.
    MarkupPainter(HDC dc, const LOGFONTW& font, COLORREF foreground, UINT dpi);
    MarkupPainter(const MarkupPainter&) = delete;
    MarkupPainter& operator=(const MarkupPainter&) = delete;

    // Draws `root` filling `area`, and nothing outside it.
    void Paint(const MarkupElement& root, const RECT& area);

private:
    // One stretch of a run's text on a line, and where it stands.
    struct Piece {
        const MarkupElement* run;
        std::wstring text;
        int x;
    };
    struct Line {
        std::vector<Piece> pieces;
        int width = 0;
        int height = 0;
        int ascent = 0;
    };
    struct TextLayout {
        std::vector<Line> lines;
        SIZE size{};
    };
    struct Box {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
    };

    // The size the element asks for when it may be `availableWidth` wide.
    SIZE Measure(const MarkupElement& element, int availableWidth);
    void Draw(const MarkupElement& element, const RECT& slot);
    void DrawBorder(const MarkupElement& border, const RECT& rect);
    void DrawText(const MarkupElement& textBlock, const RECT& rect);
    // The text block's runs in lines of at most `width` (where it wraps).
    TextLayout LayOutText(const MarkupElement& textBlock, int width);
    HFONT FontFor(const MarkupTextStyle& style);
    COLORREF ForegroundFor(const MarkupTextStyle& style) const;
    void Fill(const RECT& rect, const MarkupColor& colour);
    Box Scaled(const MarkupThickness& thickness) const;
    int Scaled(double pixels) const;

    HDC m_dc;
    LOGFONTW m_font;
    COLORREF m_foreground;
    UINT m_dpi;
    // Fonts by face, height and weight, made once per painter.
    std::map<std::tuple<std::wstring, LONG, LONG>, UniqueFont> m_fonts;
};

} // namespace morvex
