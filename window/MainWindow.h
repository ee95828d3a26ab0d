#pragma once

#include "service/DisplayHandOver.h"
#include "window/CommandGate.h"
#include "window/WindowSurface.h"
#include "worker/CatchUpReason.h"
#include "worker/StartStopView.h"
#include "worker/UpdateController.h"

#include <chrono>
#include <functional>
#include <string>

namespace morvex {

class SettingsStore;

// What the program's main window does, the same on every desktop: its set-up, the Start and Stop
// commands, the hourly account query, the tray's commands, the close box and the window menu,
// Enter and Esc, the logo, the settings it reads and stores, and the end. The front end draws the
// window with its toolkit (WindowSurface) and calls the handlers below as its controls, timer,
// tray icon and window menu are used. Lives on the window's thread and is called only from there.
class MainWindow final : private StartStopView, private StartSettings {
public:
    static constexpr int kHourlyTimerId = 0;
    static constexpr std::chrono::milliseconds kHour{3'600'000};
    // The window menu's commands: the About item (IDM_ABOUTBOX), and the system's Minimize and
    // Close (SC_MINIMIZE, SC_CLOSE), which the window honours itself.
    static constexpr unsigned kAboutCommand = 0x0010;
    static constexpr unsigned kMinimizeCommand = 0xF020;
    static constexpr unsigned kCloseCommand = 0xF060;

    // `display` takes the worker's changes to the window's thread and gives them to ApplyChange
    // there.
    MainWindow(WindowSurface& surface, SettingsStore& settings, DisplayHandOver& display);
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // The set-up, once the front end has made the controls (SetupDialog), then the hourly timer.
    void OnInitDialog();

    // A click on Start or Stop. While the settings store waits it is held back, and then counts
    // only if its button is still enabled when it runs.
    void OnCommand(int control);
    void OnBnClickedStart();
    void OnBnClickedStop();
    // The hourly account query, on this thread; ticks while one waits behind the gate make no
    // second one.
    void OnTimer(int timerId);

    // The tray menu's default item and a double click on the icon: hides the window into the
    // notification area, or brings it back.
    void OnTrayShow();
    // The tray menu's "立即更新": the next update now, while the worker runs; the service's own
    // schedule goes on from it.
    void OnTrayUpdateNow();
    // The machine has woken from sleep, or an address or the default route has come or gone: the
    // next update once the network has had a moment to settle, while the worker runs. The
    // controller keeps such events from asking the service more often than it allows.
    void OnResume();
    void OnNetworkChange();
    // The tray menu's exit: takes the icon down, stops the worker, ends the process at once with
    // exit code 1. While the settings are being stored it waits until they are.
    void OnTrayExit();
    // The close box, Alt+F4 and the window menu's Close: the window hides into the tray, or, while
    // the desktop has no notification area, is minimised.
    void OnClose();
    // A window-menu command: the About box for 0x0010 (whatever its low four bits), Minimize,
    // Close. False for a command the window leaves to the system (moving, sizing).
    bool OnSysCommand(unsigned command);
    // The logo: the service's web page; where nothing can open it, a beep and a warning box.
    void OnLogoClicked();
    // Enter in a field: the fields are taken, and the window ends as OK. Esc ends it as Cancel.
    void OnOK();
    void OnCancel();
    // Once the window has ended: the Stop steps, since no worker may outlive the window it reports
    // to; when they gave up on a worker, the process ends at once with exit code 0. The Stop steps
    // still enable and disable the buttons, which a toolkit whose window has gone by then ignores.
    void OnWindowEnded();

    // A change the worker or a query asked for (see DisplayHandOver), on its control. When the
    // public IP box comes to show an address other than the one it showed before (not the first
    // one after the start), the user is told of the change once.
    void ApplyChange(const DisplayChange& change);

    bool InTray() const { return m_bInTray; }
    // True once a Stop gave up waiting for a worker (see UpdateController).
    bool GaveUpOnWorker() const { return m_updates.GaveUpOnWorker(); }

private:
    void SetupDialog();
    void CreateTrayIcon();
    // Reads the stored token into m_token; says so when it cannot.
    void ReadStoredToken();
    // Runs one call of the settings store with the command gate closed, then, with the gate open
    // again, warns the user of its error.
    bool WithSettings(const std::function<bool(std::string& error)>& call);
    // Takes the fields' texts into m_token and m_hostname, or shows those in the fields.
    void UpdateData(bool saveAndValidate);
    void WarnUser(const std::string& text);
    // Asks the running worker for an early update; held back like every command while the
    // settings store waits, so that it finds the worker the Start steps leave.
    void CatchUp(CatchUpReason reason);
    // The public IP box now shows `address`: tells the user when it replaced another one.
    void NoticeAddress(std::string address);

    // StartStopView
    void ReadFields(std::string& token, std::string& hostname) override;
    void ShowMessage(const std::string& text) override;
    void ShowRunning(bool running) override;
    // StartSettings
    void StoreToken(const std::string& token) override;
    void StoreHostname(const std::string& hostname) override;

    WindowSurface& m_surface;
    SettingsStore& m_settings;

    bool m_bInTray = false;
    bool m_running = false; // Stop is the enabled button, not Start
    std::string m_token;
    std::string m_hostname;
    const char* m_pszBalloonTitle = nullptr;
    std::string m_shownAddress; // what the public IP box shows, as it shows it; empty before any

    CommandGate m_gate;             // holds commands back while the settings store waits
    bool m_hourlyQueryHeld = false; // an hourly query waits behind the gate
    UpdateController m_updates;     // the worker handle and the poll interval
};

} // namespace morvex
