#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace morvex {

struct GdiObjectDelete {
    void operator()(HGDIOBJ object) const { DeleteObject(object); }
};
struct IconDestroy {
    void operator()(HICON icon) const { DestroyIcon(icon); }
};
struct MenuDestroy {
    void operator()(HMENU menu) const { DestroyMenu(menu); }
};
struct MemoryDcDelete {
    void operator()(HDC dc) const { DeleteDC(dc); }
};

// Fonts, bitmaps and brushes the program made, deleted on every way out of their scope. One that
// is selected into a device context is selected out first (SelectedObject) by the scope order.
using UniqueFont = std::unique_ptr<std::remove_pointer_t<HFONT>, GdiObjectDelete>;
using UniqueBitmap = std::unique_ptr<std::remove_pointer_t<HBITMAP>, GdiObjectDelete>;
using UniqueBrush = std::unique_ptr<std::remove_pointer_t<HBRUSH>, GdiObjectDelete>;
using UniquePen = std::unique_ptr<std::remove_pointer_t<HPEN>, GdiObjectDelete>;
// An icon the program made or loaded at a size of its choosing (not a shared one).
using UniqueIcon = std::unique_ptr<std::remove_pointer_t<HICON>, IconDestroy>;
// A menu loaded from the resources and not attached to a window.
using UniqueMenu = std::unique_ptr<std::remove_pointer_t<HMENU>, MenuDestroy>;
// A memory device context (CreateCompatibleDC).
using UniqueMemoryDc = std::unique_ptr<std::remove_pointer_t<HDC>, MemoryDcDelete>;

// `object` selected into `dc` for the life of this scope; what was selected before comes back
// at its end, so the object can then be deleted.
class SelectedObject {
public:
    SelectedObject(HDC dc, HGDIOBJ object) : m_dc(dc), m_previous(SelectObject(dc, object)) {}
    ~SelectedObject() { SelectObject(m_dc, m_previous); }
    SelectedObject(const SelectedObject&) = delete;
    SelectedObject& operator=(const SelectedObject&) = delete;

private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

// A window's device context outside painting (GetDC), released at the end of the scope.
class WindowDc {
public:
    explicit WindowDc(HWND window) : m_window(window), m_dc(GetDC(window)) {}
    ~WindowDc() {
        if (m_dc != nullptr) {
            ReleaseDC(m_window, m_dc);
        }
    }
    WindowDc(const WindowDc&) = delete;
    WindowDc& operator=(const WindowDc&) = delete;

    HDC Get() const { return m_dc; }

private:
    HWND m_window;
    HDC m_dc;
};

} // namespace morvex
