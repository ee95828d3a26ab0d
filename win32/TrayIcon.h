#pragma once

#include "win32/GdiObjects.h"

#include <windows.h>

#include <string>
#include <string_view>

namespace morvex {

// The program's icon in the notification area, with its tooltip, its menu ("显示窗口", the
// default item, "立即更新" and "退出程序", the menu resource IDR_TRAY_MENU) and its balloons. The
// menu's commands, and a double click on the icon as "显示窗口", reach the owner window as
// WM_COMMAND. When the taskbar is made anew (Explorer restarted, or started after the program) the
// icon is put back, without a balloon.
class TrayIcon {
public:
    // The message the notification area sends the owner about the icon.
    static constexpr UINT kCallbackMessage = WM_APP + 1;

    explicit TrayIcon(HWND owner);
    ~TrayIcon();
    TrayIcon(const TrayIcon&) = delete;
    TrayIcon& operator=(const TrayIcon&) = delete;

    // Puts the icon up. True when the notification area took it now.
    bool Create(std::wstring_view tooltip);
    // A balloon with the information icon.
    void ShowBalloon(std::wstring_view text, std::wstring_view title);
    // Takes the icon down for good.
    void Remove();
    // The icon drawn anew for the owner's density.
    void OnDpiChanged();

    // A message of the owner window that may be the icon's: handles it and says true, or says
    // false for any other.
    bool OnMessage(UINT message, WPARAM wParam, LPARAM lParam);

private:
    NOTIFYICONDATAW IconData(UINT flags) const;
    bool Add();
    void ShowMenu(POINT at);

    HWND m_owner;
    UINT m_taskbarCreated;
    std::wstring m_tooltip;
    UniqueIcon m_icon;
    bool m_wanted = false; // Create ran and Remove did not: the icon belongs in the area
    bool m_shown = false;  // the notification area holds it
};

} // namespace morvex
