#include "win32/MarkupPainter.h"

#include <algorithm>
#include <cmath>

namespace morvex {
namespace {

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;
using Wrapping = MarkupElement::Wrapping;

int Offset(Alignment alignment, int room) {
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

// Where an element of `desired` size goes in `slot`.
RECT Aligned(const RECT& slot, SIZE desired, Alignment horizontal, Alignment vertical) {
    const int slotWidth = slot.right - slot.left;
    const int slotHeight = slot.bottom - slot.top;
    const int width =
        horizontal == Alignment::Stretch ? slotWidth : std::min<int>(desired.cx, slotWidth);
    const int height =
        vertical == Alignment::Stretch ? slotHeight : std::min<int>(desired.cy, slotHeight);
    const int left = slot.left + Offset(horizontal, slotWidth - width);
    const int top = slot.top + Offset(vertical, slotHeight - height);
    return {left, top, left + width, top + height};
}

bool IsEmpty(const RECT& rect) {
    return rect.right <= rect.left || rect.bottom <= rect.top;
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
    Draw(root, area);
    RestoreDC(m_dc, saved);
}

int MarkupPainter::Scaled(double pixels) const {
    return static_cast<int>(std::lround(pixels * m_dpi / USER_DEFAULT_SCREEN_DPI));
}

MarkupPainter::Box MarkupPainter::Scaled(const MarkupThickness& thickness) const {
    return {Scaled(thickness.left), Scaled(thickness.top), Scaled(thickness.right),
            Scaled(thickness.bottom)};
}

namespace {

RECT Shrunk(const RECT& rect, int left, int top, int right, int bottom) {
    RECT inner{rect.left + left, rect.top + top, rect.right - right, rect.bottom - bottom};
    inner.right = std::max(inner.right, inner.left);
    inner.bottom = std::max(inner.bottom, inner.top);
    return inner;
}

} // namespace

SIZE MarkupPainter::Measure(const MarkupElement& element, int availableWidth) {
    switch (element.kind) {
    case Kind::Border: {
        const Box edge = Scaled(element.borderThickness);
        const Box padding = Scaled(element.padding);
        const int across = edge.left + edge.right + padding.left + padding.right;
        const int down = edge.top + edge.bottom + padding.top + padding.bottom;
        const SIZE child = element.children.empty() ? SIZE{0, 0}
                                                    : Measure(element.children.front(),
                                                              std::max(0, availableWidth - across));
        return {child.cx + across, child.cy + down};
    }
    case Kind::StackPanel: {
        SIZE size{0, 0};
        for (const MarkupElement& child : element.children) {
            const SIZE childSize = Measure(child, availableWidth);
            size.cx = std::max(size.cx, childSize.cx);
            size.cy += childSize.cy;
        }
        return size;
    }
    case Kind::TextBlock: {
        const Box padding = Scaled(element.padding);
        const SIZE text =
            LayOutText(element, std::max(0, availableWidth - padding.left - padding.right)).size;
        return {text.cx + padding.left + padding.right, text.cy + padding.top + padding.bottom};
    }
    case Kind::Run:
        break;
    }
    return {0, 0};
}

void MarkupPainter::Draw(const MarkupElement& element, const RECT& slot) {
    RECT rect = slot;
    if (element.kind == Kind::StackPanel) {
        rect = Aligned(slot, Measure(element, slot.right - slot.left), element.horizontalAlignment,
                       element.verticalAlignment);
    }
    if (IsEmpty(rect)) {
        return;
    }
    const int saved = SaveDC(m_dc);
    IntersectClipRect(m_dc, rect.left, rect.top, rect.right, rect.bottom);
    switch (element.kind) {
    case Kind::Border:
        DrawBorder(element, rect);
        break;
    case Kind::StackPanel: {
        int top = rect.top;
        for (const MarkupElement& child : element.children) {
            const int height = Measure(child, rect.right - rect.left).cy;
            Draw(child, {rect.left, top, rect.right, top + height});
            top += height;
        }
        break;
    }
    case Kind::TextBlock:
        DrawText(element, rect);
        break;
    case Kind::Run:
        break;
    }
    RestoreDC(m_dc, saved);
}

void MarkupPainter::DrawBorder(const MarkupElement& border, const RECT& rect) {
    const Box edge = Scaled(border.borderThickness);
    const RECT inner = Shrunk(rect, edge.left, edge.top, edge.right, edge.bottom);
    if (border.borderBrush) {
        const MarkupColor& colour = *border.borderBrush;
        Fill({rect.left, rect.top, rect.right, inner.top}, colour);
        Fill({rect.left, inner.bottom, rect.right, rect.bottom}, colour);
        Fill({rect.left, inner.top, inner.left, inner.bottom}, colour);
        Fill({inner.right, inner.top, rect.right, inner.bottom}, colour);
    }
    if (border.background) {
        Fill(inner, *border.background);
    }
    if (!border.children.empty()) {
        const Box padding = Scaled(border.padding);
        Draw(border.children.front(),
             Shrunk(inner, padding.left, padding.top, padding.right, padding.bottom));
    }
}

void MarkupPainter::DrawText(const MarkupElement& textBlock, const RECT& rect) {
    const Box padding = Scaled(textBlock.padding);
    const RECT content = Shrunk(rect, padding.left, padding.top, padding.right, padding.bottom);
    const TextLayout layout = LayOutText(textBlock, content.right - content.left);
    int top = content.top;
    for (const Line& line : layout.lines) {
        for (const Piece& piece : line.pieces) {
            SelectObject(m_dc, FontFor(piece.run->style));
            SetTextColor(m_dc, ForegroundFor(piece.run->style));
            ExtTextOutW(m_dc, content.left + piece.x, top + line.ascent, 0, nullptr,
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
        font.lfHeight = -std::max(1, Scaled(*style.fontPixelSize));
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
    if (IsEmpty(rect) || colour.alpha == 0) {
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
