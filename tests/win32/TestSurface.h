#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>

namespace morvex::testing {

struct WindowDestroy {
    void operator()(HWND window) const { DestroyWindow(window); }
};
using TestWindow = std::unique_ptr<std::remove_pointer_t<HWND>, WindowDestroy>;

// A hidden top-level window of `windowClass`, or a control of it on `parent`.
TestWindow NewWindow(const wchar_t* windowClass, DWORD style, int width, int height,
                     HWND parent = nullptr);

// A window of a class of the test's own, whose messages go to `procedure`: a hidden top-level
// one, or a message-only one with `parent` HWND_MESSAGE.
TestWindow NewWindowOfClass(const wchar_t* className, WNDPROC procedure, int width, int height,
                            HWND parent = nullptr);

// Colours within a few steps of each other in each channel (what smoothing leaves).
bool Near(COLORREF actual, COLORREF expected);
// "#rrggbb", for messages.
std::string Describe(COLORREF colour);

// Where a control draws in a test: a 32-bit bitmap of its size, filled with `under` first.
class Surface {
public:
    Surface(int width, int height, COLORREF under);
    Surface(const Surface&) = delete;
    Surface& operator=(const Surface&) = delete;

    HDC Dc() const { return m_dc.get(); }
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    COLORREF At(int x, int y) const { return GetPixel(m_dc.get(), x, y); }

    // The pixels `isInk` takes: how many, and the rectangle around them (empty when none).
    struct Ink {
        RECT bounds{};
        int count = 0;
        int Width() const { return count == 0 ? 0 : bounds.right - bounds.left; }
        int Height() const { return count == 0 ? 0 : bounds.bottom - bounds.top; }
    };
    Ink Find(const std::function<bool(COLORREF)>& isInk) const;

private:
    int m_width;
    int m_height;
    UniqueMemoryDc m_dc;
    UniqueBitmap m_bitmap;
    std::optional<SelectedObject> m_selected;
};

} // namespace morvex::testing
