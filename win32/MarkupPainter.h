#pragma once

#include "markup/MarkupLayout.h"
#include "win32/GdiObjects.h"

#include <windows.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace morvex {

// Draws a parsed markup text with GDI where the shared layout (markup/MarkupLayout) places its
// elements: borders and backgrounds, and runs of text in their own colour, face, size and weight,
// broken into lines where the text block wraps, each element clipped to its place. The markup's
// lengths are pixels at 100 %, drawn scaled to the density given. Everything it makes lives only
// as long as the painter.
class MarkupPainter final : private MarkupCanvas {
public:
    // Draws on `dc`; text in `font` and `foreground` where the markup does not say otherwise.
    MarkupPainter(HDC dc, const LOGFONTW& font, COLORREF foreground, UINT dpi);
    MarkupPainter(const MarkupPainter&) = delete;
    MarkupPainter& operator=(const MarkupPainter&) = delete;

    // Draws `root` filling `area`, and nothing outside it.
    void Paint(const MarkupElement& root, const RECT& area);

private:
    // One stretch of a run's text on a line, and where it starts.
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

    // MarkupCanvas
    MarkupSize MeasureText(const MarkupElement& textBlock, double width) override;
    void BeginClip(const MarkupRect& clip) override;
    void EndClip() override;
    void DrawBorder(const MarkupElement& border, const MarkupRect& outer,
                    const MarkupRect& inner) override;
    void DrawTextBlock(const MarkupElement& textBlock, const MarkupRect& content) override;

    // The text block's runs in lines of at most `width` (where it wraps).
    TextLayout LayOutText(const MarkupElement& textBlock, int width);
    HFONT FontFor(const MarkupTextStyle& style);
    COLORREF ForegroundFor(const MarkupTextStyle& style) const;
    void Fill(const RECT& rect, const MarkupColor& colour);

    HDC m_dc;
    LOGFONTW m_font;
    COLORREF m_foreground;
    UINT m_dpi;
    std::vector<int> m_savedClips; // SaveDC's levels, one per clip begun
    // Fonts by face, height and weight, made once per painter.
    std::map<std::tuple<std::wstring, LONG, LONG>, UniqueFont> m_fonts;
};

} // namespace morvex
