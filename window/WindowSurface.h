#pragma once

#include "service/DisplayHandOver.h"

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace morvex {

// How a window ends: Enter in a field ends it as OK, Esc as Cancel.
enum class WindowEnd { kOk, kCancel };

// What the main window's behaviour (MainWindow) needs of the toolkit that draws it: the few things
// the Qt front end and the Win32 one do each their own way. Controls are named by their ids
// (window/ControlIds.h). Narrow texts are in the program's narrow encoding (UTF-8). Every call
// comes on the window's thread.
class WindowSurface {
public:
    virtual ~WindowSurface() = default;

    // The text of an edit field (IDC_TOKEN, IDC_HOSTNAME), and setting it.
    virtual std::string FieldText(int control) const = 0;
    virtual void SetFieldText(int control, std::string_view text) = 0;
    // A static's plain text (the status line).
    virtual void SetControlText(int control, std::string_view text) = 0;
    // A markup static's text: narrow (the public IP box) or UTF-16 (the level and expiry boxes).
    virtual void SetControlMarkup(int control, const DisplayText& markup) = 0;

    // Enables or disables a button.
    virtual void EnableControl(int control, bool enabled) = 0;
    virtual bool ControlHasFocus(int control) const = 0;
    // Moves the keyboard focus to `control`, as the Tab key would.
    virtual void FocusControl(int control) = 0;
    // Puts the program's 24 × 24 image for this button (Start's, Stop's) on it.
    virtual void SetButtonImage(int control) = 0;

    // A warning box with OK; returns when it is closed. Its own turns of the event loop run the
    // window's other commands meanwhile, as every modal box does.
    virtual void ShowWarning(std::string_view caption, std::string_view text) = 0;
    // The system's warning sound.
    virtual void WarningBeep() = 0;
    // The About box, modal; returns when it is closed.
    virtual void ShowAboutBox() = 0;
    // Opens `address` in the user's web browser; false when nothing could open it.
    virtual bool OpenWebPage(std::string_view address) = 0;

    // Puts the program's icon into the notification area with this tooltip and its menu:
    // "显示窗口", the default item, also a double click on the icon (a click where the tray knows
    // no double click), calls MainWindow::OnTrayShow; "立即更新" calls MainWindow::OnTrayUpdateNow;
    // "退出程序" calls MainWindow::OnTrayExit. True when a notification area took it now.
    virtual bool CreateTrayIcon(std::string_view tooltip) = 0;
    // A balloon with the information icon from the tray icon.
    virtual void ShowBalloon(std::string_view text, std::string_view title) = 0;
    // Tells the user of something that happened while the window may be out of sight, with the
    // information icon: the tray icon's balloon where the notification area shows balloons, a
    // desktop notification elsewhere, also on a desktop with no notification area at all.
    virtual void ShowNotification(std::string_view text, std::string_view title) = 0;
    virtual void RemoveTrayIcon() = 0;
    // Whether a notification area is there now to hide the window into.
    virtual bool HasNotificationArea() const = 0;

    // Takes the window off the screen and the taskbar, keeping its place, size and minimised
    // state.
    virtual void HideWindow() = 0;
    // Shows the hidden window again: a minimised one stays minimised, else it comes to the front
    // and takes the focus.
    virtual void RestoreWindow() = 0;
    virtual void MinimizeWindow() = 0;
    // Ends the window as a dialog ends: it leaves the screen and its event loop returns.
    virtual void EndWindow(WindowEnd end) = 0;

    // Calls MainWindow::OnTimer(timerId) every `interval`, on the window's thread.
    virtual void StartTimer(int timerId, std::chrono::milliseconds interval) = 0;
    // Runs `call` on the window's thread at the next turn of its event loop; never once the window
    // has gone.
    virtual void PostToNextTurn(std::function<void()> call) = 0;
    // Ends the process at once with `exitCode` (EndProcessNow).
    virtual void EndProcess(int exitCode) = 0;
};

} // namespace morvex
