#pragma once

#include "win32/ButtonImage.h"
#include "win32/CTransparentStatic.h"
#include "win32/DisplayBridge.h"
#include "win32/EndRequest.h"
#include "win32/GdiObjects.h"
#include "win32/MarkupStatic.h"
#include "win32/NetworkChangeNotifications.h"
#include "win32/TrayIcon.h"
#include "win32/WindowCallQueue.h"
#include "window/MainWindow.h"
#include "window/WindowSurface.h"

#include <windows.h>

#include <optional>
#include <vector>

namespace morvex {

class SettingsStore;

// The program's main window on Windows: dialog IDD_MAIN of the resources, run modeless under a
// message loop of its own until it ends. What it does is MainWindow's; this class draws it with
// Win32 (WindowSurface) and routes its messages to MainWindow's handlers.
class CselvarinDlg final : public WindowSurface {
public:
    explicit CselvarinDlg(SettingsStore& settings);
    ~CselvarinDlg() override;
    CselvarinDlg(const CselvarinDlg&) = delete;
    CselvarinDlg& operator=(const CselvarinDlg&) = delete;

    // Makes the window, sets it up and runs it until it ends (Enter or Esc); then the window's
    // end (MainWindow::OnWindowEnded).
    void DoModal();

    // WindowSurface
    std::string FieldText(int control) const override;
    void SetFieldText(int control, std::string_view text) override;
    void SetControlText(int control, std::string_view text) override;
    void SetControlMarkup(int control, const DisplayText& markup) override;
    void EnableControl(int control, bool enabled) override;
    bool ControlHasFocus(int control) const override;
    void FocusControl(int control) override;
    void SetButtonImage(int control) override;
    void ShowWarning(std::string_view caption, std::string_view text) override;
    void WarningBeep() override;
    void ShowAboutBox() override;
    bool OpenWebPage(std::string_view address) override;
    bool CreateTrayIcon(std::string_view tooltip) override;
    void ShowBalloon(std::string_view text, std::string_view title) override;
    void ShowNotification(std::string_view text, std::string_view title) override;
    void RemoveTrayIcon() override;
    bool HasNotificationArea() const override;
    void HideWindow() override;
    void RestoreWindow() override;
    void MinimizeWindow() override;
    void EndWindow(WindowEnd end) override;
    void StartTimer(int timerId, std::chrono::milliseconds interval) override;
    void PostToNextTurn(std::function<void()> call) override;
    void EndProcess(int exitCode) override;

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
    MarkupStatic* Markup(int control);

    HWND m_hWnd = nullptr;
    bool m_ended = false;
    UniqueIcon m_hIcon;      // the window's large icon
    UniqueIcon m_hSmallIcon; // and its small one, each at the window's density
    std::optional<TrayIcon> m_trayIcon;
    ButtonImage m_startImage;
    ButtonImage m_stopImage;
    CTransparentStatic m_logo;
    MarkupStatic m_stcPublicIp;
    MarkupStatic m_stcLevel;
    MarkupStatic m_stcExpiry;
    std::vector<UINT_PTR> m_timers;
    EndRequest m_endRequest;
    WindowCallQueue m_calls;
    // After the queue it posts to: cancelled before the queue goes.
    std::optional<NetworkChangeNotifications> m_networkChanges;
    DisplayBridge m_display;
    MainWindow m_window; // last: it may use every piece above from its first call
};

} // namespace morvex
