#include "win32/CAboutDlg.h"

#include "win32/ProgramResources.h"

#include <algorithm>

namespace morvex {
namespace {

// The box's only icon control (SS_ICON).
HWND IconControl(HWND dialog) {
    for (HWND child = GetWindow(dialog, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if ((GetWindowLongPtrW(child, GWL_STYLE) & SS_TYPEMASK) == SS_ICON) {
            return child;
        }
    }
    return nullptr;
}

} // namespace

void CAboutDlg::DoModal(HWND owner) {
    DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDD_ABOUTBOX), owner, DialogProc,
                    reinterpret_cast<LPARAM>(this));
}

INT_PTR CALLBACK CAboutDlg::DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
    case WM_INITDIALOG:
        reinterpret_cast<CAboutDlg*>(lParam)->OnInitDialog(dialog);
        return TRUE; // the focus to OK, the first tab stop
    case WM_COMMAND:
        if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
            EndDialog(dialog, LOWORD(wParam));
            return TRUE;
        }
        return FALSE;
    default:
        return FALSE;
    }
}

void CAboutDlg::OnInitDialog(HWND dialog) {
    HWND icon = IconControl(dialog);
    if (icon == nullptr) {
        return;
    }
    // The program's icon, square and whole in its place at the box's density.
    RECT place{};
    GetClientRect(icon, &place);
    const int side = std::min(place.right - place.left, place.bottom - place.top);
    m_icon.reset(
        static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME),
                                      IMAGE_ICON, side, side, LR_DEFAULTCOLOR)));
    SendMessageW(icon, STM_SETICON, reinterpret_cast<WPARAM>(m_icon.get()), 0);
}

} // namespace morvex
