#pragma once

#include "win32/ButtonImage.h"
#include "win32/CTransparentStatic.h"
#include "win32/DisplayBridge.h"
#include "win32/GdiObjects.h"
#include "win32/TrayIcon.h"
#include "win32/WindowCallQueue.h"

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// The program's main window on Windows: dialog IDD_MAIN of the resources, run modeless with a
// message loop of its own, its messages routed to the window's handlers.
class CselvarinDlg {
public:
    CselvarinDlg();
    ~CselvarinDlg();
    CselvarinDlg(const CselvarinDlg&) = delete;
    CselvarinDlg& operator=(const CselvarinDlg&) = delete;

    // Makes the window, sets it up and runs it until it ends.
    void DoModal();

private:
    static INT_PTR CALLBACK DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void OnInitDialog();
    void AppendAboutItem();
    void SetWindowIcons();
    void OnCommand(int id, int notification);
    bool OnDrawItem(const DRAWITEMSTRUCT& item);
    void OnDpiChanged();
    void OnDestroy();
    UINT Dpi() const;
    HWND Item(int control) const { return GetDlgItem(m_hWnd, control); }

    HWND m_hWnd = nullptr;
    bool m_ended = false;
    UniqueIcon m_hIcon;      // the window's large icon
    UniqueIcon m_hSmallIcon; // and its small one, each at the window's density
    std::optional<TrayIcon> m_trayIcon;
    ButtonImage m_startImage;
    ButtonImage m_stopImage;
    CTransparentStatic m_logo;
    std::vector<UINT_PTR> m_timers;
    WindowCallQueue m_calls;
    DisplayBridge m_display;
};

} // namespace morvex
