#include "win32/MarkupStatic.h"

#include "common/AnsiToUtf16.h"
#include "win32/GdiObjects.h"
#include "win32/MarkupPainter.h"

#include <variant>

namespace morvex {

void MarkupStatic::SetMarkup(HWND control, const DisplayText& markup) {
    std::u16string text = std::holds_alternative<std::string>(markup)
                              ? AnsiToUtf16(std::get<std::string>(markup))
                              : std::get<std::u16string>(markup);
    if (text == m_markup) {
        return;
    }
    m_markup = std::move(text);
    m_document = MarkupDocument::Parse(m_markup);
    const std::u16string said = m_document ? m_document->PlainText() : std::u16string();
    // Setting the text repaints the control.
    SetWindowTextW(control, reinterpret_cast<const wchar_t*>(said.c_str()));
    InvalidateRect(control, nullptr, TRUE);
}

void MarkupStatic::DrawItem(const DRAWITEMSTRUCT& item, UINT dpi) const {
    RECT client{};
    GetClientRect(item.hwndItem, &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0) {
        return;
    }
    // Composed off-screen and copied in one step: the box never flickers through its background.
    const UniqueMemoryDc frame(CreateCompatibleDC(item.hDC));
    const UniqueBitmap bitmap(CreateCompatibleBitmap(item.hDC, width, height));
    if (!frame || !bitmap) {
        return;
    }
    const SelectedObject selected(frame.get(), bitmap.get());
    // The window's background for statics, as the dialog gives it.
    HWND window = GetParent(item.hwndItem);
    auto* background = reinterpret_cast<HBRUSH>(
        SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(frame.get()),
                     reinterpret_cast<LPARAM>(item.hwndItem)));
    FillRect(frame.get(), &client,
             background != nullptr ? background : GetSysColorBrush(COLOR_3DFACE));
    if (m_document) {
        LOGFONTW font{};
        GetObjectW(reinterpret_cast<HFONT>(SendMessageW(item.hwndItem, WM_GETFONT, 0, 0)),
                   sizeof font, &font);
        MarkupPainter painter(frame.get(), font, GetSysColor(COLOR_WINDOWTEXT), dpi);
        painter.Paint(m_document->Root(), client);
    }
    BitBlt(item.hDC, 0, 0, width, height, frame.get(), 0, 0, SRCCOPY);
}

} // namespace morvex
