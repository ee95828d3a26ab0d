#include "win32/MarkupPainter.h"

#include <algorithm>
#include <cmath>

namespace morvex {
namespace {

using Wrapping = MarkupElement::Wrapping;

// Pixels of the canvas: the layout's edges rounded to whole ones.
RECT ToRect(const MarkupRect& rect) {
    return {std::lround(rect.left), std::lround(rect.top), std::lround(rect.Right()),
            std::lround(rect.Bottom())};
}

// Chinese text has no blanks between its words: a line may break before and after each of its
// characters (the CJK ideographs, their punctuation and the full-width forms).
bool BreaksAround(wchar_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xF900 && c <= 0xFAFF) ||
           (c >= 0xFE30 && c <= 0xFE4F) || (c >= 0xFF00 && c <= 0xFFEF);
}

// The text cut where a line may break: each piece a word or one such character, with the blanks
// after it; a line feed (only a Text attribute can hold one) is a piece of its own.
std::vector<std::wstring> BreakablePieces(const std::u16string& text) {
    std::vector<std::wstring> pieces;
    std::wstring piece;
    bool inBlanks = false;
    const auto finish = [&] {
        if (!piece.empty()) {
            pieces.push_back(std::move(piece));
            piece.clear();
        }
        inBlanks = false;
    };
    for (const char16_t unit : text) {
        const auto c = static_cast<wchar_t>(unit);
        if (c == L'\n') {
            finish();
            pieces.emplace_back(1, L'\n');
        } else if (c == L' ' || c == L'\t') {
            piece += c;
            inBlanks = true;
        } else if (BreaksAround(c)) {
            finish();
            piece += c;
            inBlanks = true; // what follows starts a piece of its own
        } else {
            if (inBlanks) {
                finish();
            }
            piece += c;
        }
    }
    finish();
    return pieces;
}

std::size_t WithoutTrailingBlanks(const std::wstring& text) {
    const std::size_t last = text.find_last_not_of(L" \t");
    return last == std::wstring::npos ? 0 : last + 1;
}

// One character: a UTF-16 unit, or two for a character beyond the first plane.
std::size_t CharacterLength(const std::wstring& text, std::size_t at) {
    return IS_HIGH_SURROGATE(text[at]) && at + 1 < text.size() && IS_LOW_SURROGATE(text[at + 1])
               ? 2
               : 1;
}

COLORREF ToColorRef(const MarkupColor& colour) {
    return RGB(colour.red, colour.green, colour.blue);
}

} // namespace

MarkupPainter::MarkupPainter(HDC dc, const LOGFONTW& font, COLORREF foreground, UINT dpi)
    : m_dc(dc), m_font(font), m_foreground(foreground), m_dpi(dpi) {}

void MarkupPainter::Paint(const MarkupElement& root, const RECT& area) {
    const int saved = SaveDC(m_dc);
    SetBkMode(m_dc, TRANSPARENT);
    SetTextAlign(m_dc, TA_LEFT | TA_BASELINE | TA_NOUPDATECP);
    MarkupLayout(*this, static_cast<double>(m_dpi) / USER_DEFAULT_SCREEN_DPI)
        .Paint(root, {static_cast<double>(area.left), static_cast<double>(area.top),
                      static_cast<double>(area.right - area.left),
                      static_cast<double>(area.bottom - area.top)});
    RestoreDC(m_dc, saved);
}

MarkupSize MarkupPainter::MeasureText(const MarkupElement& textBlock, double width) {
    const SIZE size = LayOutText(textBlock, static_cast<int>(std::floor(width))).size;
    return {static_cast<double>(size.cx), static_cast<double>(size.cy)};
}

void MarkupPainter::BeginClip(const MarkupRect& clip) {
    m_savedClips.push_back(SaveDC(m_dc));
    const RECT rect = ToRect(clip);
    IntersectClipRect(m_dc, rect.left, rect.top, rect.right, rect.bottom);
}

void MarkupPainter::EndClip() {
    RestoreDC(m_dc, m_savedClips.back());
    m_savedClips.pop_back();
}

void MarkupPainter::DrawBorder(const MarkupElement& border, const MarkupRect& outer,
                               const MarkupRect& inner) {
    const RECT out = ToRect(outer);
    const RECT in = ToRect(inner);
    if (border.borderBrush) {
        const MarkupColor& colour = *border.borderBrush;
        Fill({out.left, out.top, out.right, in.top}, colour);
        Fill({out.left, in.bottom, out.right, out.bottom}, colour);
        Fill({out.left, in.top, in.left, in.bottom}, colour);
        Fill({in.right, in.top, out.right, in.bottom}, colour);
    }
    if (border.background) {
        Fill(in, *border.background);
    }
}

void MarkupPainter::DrawTextBlock(const MarkupElement& textBlock, const MarkupRect& content) {
    const RECT place = ToRect(content);
    const TextLayout layout = LayOutText(textBlock, place.right - place.left);
    int top = place.top;
    for (const Line& line : layout.lines) {
        for (const Piece& piece : line.pieces) {
            SelectObject(m_dc, FontFor(piece.run->style));
            SetTextColor(m_dc, ForegroundFor(piece.run->style));
            ExtTextOutW(m_dc, place.left + piece.x, top + line.ascent, 0, nullptr,
                        piece.text.c_str(), static_cast<UINT>(piece.text.size()), nullptr);
        }
        top += line.height;
    }
}

MarkupPainter::TextLayout MarkupPainter::LayOutText(const MarkupElement& textBlock, int width) {
    TextLayout layout;
    Line line;
    int x = 0;
    const auto fitLine = [&](HFONT font) {
        SelectObject(m_dc, font);
        TEXTMETRICW metrics{};
        GetTextMetricsW(m_dc, &metrics);
        const int descent = std::max<int>(line.height - line.ascent, metrics.tmDescent);
        line.ascent = std::max<int>(line.ascent, metrics.tmAscent);
        line.height = line.ascent + descent;
    };
    const auto finishLine = [&] {
        if (line.height == 0) {
            fitLine(FontFor(textBlock.style));
        }
        layout.size.cx = std::max<LONG>(layout.size.cx, line.width);
        layout.size.cy += line.height;
        layout.lines.push_back(std::move(line));
        line = Line{};
        x = 0;
    };
    const auto extent = [&](const wchar_t* text, std::size_t length) {
        SIZE size{};
        GetTextExtentPoint32W(m_dc, text, static_cast<int>(length), &size);
        return static_cast<int>(size.cx);
    };
    const auto place = [&](const MarkupElement& run, const wchar_t* text, std::size_t length,
                           std::size_t visible) {
        line.pieces.push_back({&run, std::wstring(text, length), x});
        line.width = std::max(line.width, x + extent(text, visible));
        x += extent(text, length);
    };

    const bool wraps = textBlock.wrapping != Wrapping::NoWrap;
    for (const MarkupElement& run : textBlock.children) {
        if (run.text.empty()) {
            continue;
        }
        HFONT font = FontFor(run.style);
        for (const std::wstring& piece : BreakablePieces(run.text)) {
            if (piece == L"\n") {
                fitLine(font);
                finishLine();
                continue;
            }
            SelectObject(m_dc, font);
            const std::size_t visible = WithoutTrailingBlanks(piece);
            if (wraps && !line.pieces.empty() && x + extent(piece.c_str(), visible) > width) {
                finishLine();
            }
            fitLine(font);
            SelectObject(m_dc, font);
            if (textBlock.wrapping == Wrapping::Wrap &&
                x + extent(piece.c_str(), visible) > width) {
                // A word longer than the line is broken too, so that nothing sticks out.
                for (std::size_t at = 0; at < piece.size();) {
                    const std::size_t length = CharacterLength(piece, at);
                    const bool blank = piece[at] == L' ' || piece[at] == L'\t';
                    if (!blank && x > 0 && x + extent(&piece[at], length) > width) {
                        finishLine();
                        fitLine(font);
                        SelectObject(m_dc, font);
                    }
                    place(run, &piece[at], length, blank ? 0 : length);
                    at += length;
                }
                continue;
            }
            place(run, piece.c_str(), piece.size(), visible);
        }
    }
    if (!line.pieces.empty() || layout.lines.empty()) {
        finishLine();
    }
    return layout;
}

HFONT MarkupPainter::FontFor(const MarkupTextStyle& style) {
    LOGFONTW font = m_font;
    if (style.fontFamily) {
        const std::size_t length = std::min<std::size_t>(style.fontFamily->size(), LF_FACESIZE - 1);
        std::copy_n(style.fontFamily->data(), length, font.lfFaceName);
        font.lfFaceName[length] = L'\0';
    }
    if (style.fontPixelSize) {
        // The markup's pixels at 100 %, as many more as the screen's density asks.
        const double pixels = *style.fontPixelSize * m_dpi / USER_DEFAULT_SCREEN_DPI;
        font.lfHeight = -std::max(1, static_cast<int>(std::lround(pixels)));
    }
    if (style.fontWeight) {
        font.lfWeight = static_cast<LONG>(*style.fontWeight);
    }
    auto& made = m_fonts[{font.lfFaceName, font.lfHeight, font.lfWeight}];
    if (!made) {
        made.reset(CreateFontIndirectW(&font));
    }
    return made.get();
}

COLORREF MarkupPainter::ForegroundFor(const MarkupTextStyle& style) const {
    return style.foreground ? ToColorRef(*style.foreground) : m_foreground;
}

void MarkupPainter::Fill(const RECT& rect, const MarkupColor& colour) {
    if (rect.right <= rect.left || rect.bottom <= rect.top || colour.alpha == 0) {
        return;
    }
    if (colour.alpha == 255) {
        const UniqueBrush brush(CreateSolidBrush(ToColorRef(colour)));
        FillRect(m_dc, &rect, brush.get());
        return;
    }
    // A colour that lets what lies under it show through: one pixel of it, blended over the
    // rectangle.
    const UniqueMemoryDc source(CreateCompatibleDC(m_dc));
    const UniqueBitmap pixel(CreateCompatibleBitmap(m_dc, 1, 1));
    const SelectedObject selected(source.get(), pixel.get());
    SetPixel(source.get(), 0, 0, ToColorRef(colour));
    const BLENDFUNCTION blend{AC_SRC_OVER, 0, colour.alpha, 0};
    GdiAlphaBlend(m_dc, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top,
                  source.get(), 0, 0, 1, 1, blend);
}

} // namespace morvex
