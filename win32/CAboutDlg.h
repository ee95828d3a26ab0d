#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

namespace morvex {

// The About box (dialog IDD_ABOUTBOX): the program's icon, name, version and copyright, and OK.
// It closes with OK, Enter, Esc or the close box, and keeps the size of its template.
class CAboutDlg {
public:
    // Shows the box over `owner`, which stays disabled until the box closes.
    void DoModal(HWND owner);

private:
    static INT_PTR CALLBACK DialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog(HWND dialog);

    UniqueIcon m_icon; // drawn by the icon control, which does not own it
};

} // namespace morvex
