#include "win32/TrayIcon.h"

#include "win32/ProgramResources.h"

#include <commctrl.h>
#include <shellapi.h>

#include <algorithm>

namespace morvex {
namespace {

constexpr UINT kIconId = 1;

// Copies `text` into a fixed field of the notification data, cut to fit with its null.
template <std::size_t N>
void CopyInto(wchar_t (&field)[N], std::wstring_view text) {
    const std::size_t length = std::min(text.size(), N - 1);
    std::copy_n(text.data(), length, field);
    field[length] = L'\0';
}

UniqueIcon SmallTrayIcon() {
    HICON icon = nullptr;
    // The system's small-icon size at the density the program runs at.
    LoadIconMetric(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDI_TRAY), LIM_SMALL, &icon);
    return UniqueIcon(icon);
}

} // namespace

TrayIcon::TrayIcon(HWND owner)
    : m_owner(owner), m_taskbarCreated(RegisterWindowMessageW(L"TaskbarCreated")),
      m_icon(SmallTrayIcon()) {}

TrayIcon::~TrayIcon() {
    Remove();
}

NOTIFYICONDATAW TrayIcon::IconData(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = m_owner;
    data.uID = kIconId;
    data.uFlags = flags;
    return data;
}

bool TrayIcon::Create(std::wstring_view tooltip) {
    m_tooltip = tooltip;
    m_wanted = true;
    return Add();
}

bool TrayIcon::Add() {
    NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = m_icon.get();
    CopyInto(data.szTip, m_tooltip);
    // The first form of the notifications (no NIM_SETVERSION): each names the icon and the mouse
    // message, as every version of Windows and Wine sends them.
    m_shown = Shell_NotifyIconW(NIM_ADD, &data) != FALSE;
    return m_shown;
}

void TrayIcon::ShowBalloon(std::wstring_view text, std::wstring_view title) {
    if (!m_shown) {
        return;
    }
    NOTIFYICONDATAW data = IconData(NIF_INFO);
    CopyInto(data.szInfo, text);
    CopyInto(data.szInfoTitle, title);
    data.dwInfoFlags = NIIF_INFO;
    Shell_NotifyIconW(NIM_MODIFY, &data);
}

void TrayIcon::Remove() {
    m_wanted = false;
    if (m_shown) {
        NOTIFYICONDATAW data = IconData(0);
        Shell_NotifyIconW(NIM_DELETE, &data);
        m_shown = false;
    }
}

void TrayIcon::OnDpiChanged() {
    m_icon = SmallTrayIcon();
    if (m_shown) {
        NOTIFYICONDATAW data = IconData(NIF_ICON);
        data.hIcon = m_icon.get();
        Shell_NotifyIconW(NIM_MODIFY, &data);
    }
}

bool TrayIcon::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == m_taskbarCreated && m_taskbarCreated != 0) {
        // A new taskbar knows no icon: put it back, with no second balloon.
        if (m_wanted) {
            Add();
        }
        return true;
    }
    if (message != kCallbackMessage) {
        return false;
    }
    if (wParam != kIconId) {
        return true;
    }
    switch (lParam) {
    case WM_RBUTTONUP: {
        POINT cursor{};
        GetCursorPos(&cursor);
        ShowMenu(cursor);
        break;
    }
    case WM_LBUTTONDBLCLK:
        PostMessageW(m_owner, WM_COMMAND, MAKEWPARAM(ID_TRAY_SHOW, 0), 0);
        break;
    default:
        break;
    }
    return true;
}

void TrayIcon::ShowMenu(POINT at) {
    const UniqueMenu menu(LoadMenuW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_TRAY_MENU)));
    HMENU popup = menu ? GetSubMenu(menu.get(), 0) : nullptr;
    if (popup == nullptr) {
        return;
    }
    SetMenuDefaultItem(popup, ID_TRAY_SHOW, FALSE);
    // The menu closes on a click elsewhere only while its owner is the foreground window.
    SetForegroundWindow(m_owner);
    const UINT alignment =
        GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
    const auto command = static_cast<UINT>(TrackPopupMenuEx(
        popup, alignment | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x,
        at.y, m_owner, nullptr));
    PostMessageW(m_owner, WM_NULL, 0, 0);
    if (command != 0) {
        PostMessageW(m_owner, WM_COMMAND, MAKEWPARAM(command, 0), 0);
    }
}

} // namespace morvex
