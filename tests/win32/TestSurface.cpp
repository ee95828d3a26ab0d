/*
 * Gives control tests something to draw on and a way to judge the result. A Surface fills its
 * bitmap with a known colour, drawing goes through its DC, and Find then picks out the pixels a
 * predicate accepts. The window helpers return owning pointers, which destroy the window when they
 * go.
 */
#include "TestSurface.h"

#include "win32/ImagePixels.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace morvex::testing {

TestWindow NewWindow(const wchar_t* windowClass, DWORD style, int width, int height, HWND parent) {
    return TestWindow(CreateWindowExW(0, windowClass, L"", style | (parent ? WS_CHILD : WS_POPUP),
                                      0, 0, width, height, parent, nullptr,
                                      GetModuleHandleW(nullptr), nullptr));
}

// The first registration of a name fixes its procedure, so a different procedure needs a different
// className.
TestWindow NewWindowOfClass(const wchar_t* className, WNDPROC procedure, int width, int height,
                            HWND parent) {
    WNDCLASSW windowClass{};
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = className;
    // Made once for the test program; a second registration fails and changes nothing.
    RegisterClassW(&windowClass);
    return TestWindow(CreateWindowExW(0, className, L"", parent == HWND_MESSAGE ? 0 : WS_POPUP, 0,
                                      0, width, height, parent, nullptr, windowClass.hInstance,
                                      nullptr));
}

bool Near(COLORREF actual, COLORREF expected) {
    // The channels are bytes promoted to int, so a difference may be negative: 0x80 is near 0x83
    // but not 0x84.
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
    void* bits = nullptr;
    m_bitmap = NewDibSection(width, height, bits);
    // A new memory DC holds a one-pixel monochrome bitmap, so this one must be selected before the
    // fill.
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
            // The first hit replaces the empty rectangle, whose zeros would otherwise pin left and
            // top. Right and bottom are exclusive: hits at (2,3) and (5,3) give {2,3,6,4}, width 4
            // and height 1.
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
