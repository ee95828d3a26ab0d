#include "TestSurface.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace morvex::testing {

TestWindow NewWindow(const wchar_t* windowClass, DWORD style, int width, int height, HWND parent) {
    return TestWindow(CreateWindowExW(0, windowClass, L"", style | (parent ? WS_CHILD : WS_POPUP),
                                      0, 0, width, height, parent, nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
}

bool Near(COLORREF actual, COLORREF expected) {
    return std::abs(GetRValue(actual) - GetRValue(expected)) <= 3 &&
           std::abs(GetGValue(actual) - GetGValue(expected)) <= 3 &&
           std::abs(GetBValue(actual) - GetBValue(expected)) <= 3;
}

std::string Describe(COLORREF colour) {
    char text[16];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", GetRValue(colour), GetGValue(colour),
                  GetBValue(colour));
    return text;
}

Surface::Surface(int width, int height, COLORREF under)
    : m_width(width), m_height(height), m_dc(CreateCompatibleDC(nullptr)) {
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    m_bitmap.reset(CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0));
    m_selected.emplace(m_dc.get(), m_bitmap.get());
    const UniqueBrush brush(CreateSolidBrush(under));
    const RECT all{0, 0, width, height};
    FillRect(m_dc.get(), &all, brush.get());
}

Surface::Ink Surface::Find(const std::function<bool(COLORREF)>& isInk) const {
    Ink ink;
    for (int y = 0; y < m_height; ++y) {
        for (int x = 0; x < m_width; ++x) {
            if (!isInk(At(x, y))) {
                continue;
            }
            ink.bounds = ink.count == 0 ? RECT{x, y, x + 1, y + 1}
                                        : RECT{std::min<LONG>(ink.bounds.left, x),
                                               std::min<LONG>(ink.bounds.top, y),
                                               std::max<LONG>(ink.bounds.right, x + 1),
                                               std::max<LONG>(ink.bounds.bottom, y + 1)};
            ++ink.count;
        }
    }
    return ink;
}

} // namespace morvex::testing
