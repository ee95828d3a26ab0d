#pragma once

#include "window/CommandGate.h"
#include "worker/StartStopView.h"
#include "worker/UpdateController.h"

#include <QDialog>
#include <QIcon>
#include <functional>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTimer;

namespace morvex {

class CTransparentStatic;
class DisplayBridge;
class MarkupStatic;
class TrayIcon;
class SettingsStore;
struct DisplayChange;

// The program's main window: the token and host name fields, Start and Stop, the public address,
// service level, expiry and status line. Closing it by Enter or Esc ends the program.
class CselvarinDlg final : public QDialog, private StartStopView, private StartSettings {
public:
    static constexpr int kHourlyTimerId = 0;
    static constexpr int kHourMs = 3'600'000;
    // Window-menu commands: the About item, and the standard ones the window honours.
    static constexpr unsigned IDM_ABOUTBOX = 0x0010;
    static constexpr unsigned SC_MINIMIZE = 0xF020;
    static constexpr unsigned SC_CLOSE = 0xF060;

    explicit CselvarinDlg(SettingsStore& settings, QWidget* parent = nullptr);
    ~CselvarinDlg() override;

    // Sets the window up and runs it until it ends; returns the dialog's result.
    int DoModal();
    // Creates the controls and runs the set-up: settings read and shown, the auto-start entry,
    // the worker's auto-start, the hourly timer. DoModal calls it; tests call it alone.
    void OnInitDialog();

    void OnBnClickedStart();
    void OnBnClickedStop();
    // The hourly account query, on this thread.
    void OnTimer(int timerId);
    // True once a Stop gave up waiting for a worker (see UpdateController).
    bool GaveUpOnWorker() const { return m_updates && m_updates->GaveUpOnWorker(); }

    // The tray menu's default item and a double click on the icon: hides the window into the
    // notification area, or brings it back.
    void OnTrayShow();
    // The tray menu's exit: takes the icon down, stops the worker, ends the process at once with
    // exit code 1. While the settings are being stored it waits until they are.
    void OnTrayExit();
    // A window-menu command: the About box for 0x0010 (whatever its low four bits), else the
    // standard handling.
    void OnSysCommand(unsigned command);
    void OnLogoClicked();

    bool InTray() const { return m_bInTray; }
    // The window menu: Minimize and Close, then a separator and the About item.
    QMenu* WindowMenu() const { return m_windowMenu; }
    TrayIcon* Tray() const { return m_trayIcon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    // The close box, Alt+F4 and the window menu's Close hide the window into the tray, or, while
    // the desktop has no notification area, minimise it.
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void NameControlsForScreenReaders();
    void AppendAboutItem();
    void CreateTrayIcon();
    void HideToTray();
    void RestoreFromTray();
    void SetupDialog();
    // Reads the stored token into m_token; says so when it cannot.
    void ReadStoredToken();
    // Runs one call of the settings store with the command gate closed (the keyring is waited for
    // in a local event loop), then, with the gate open again, warns the user of its error.
    bool WithSettings(const std::function<bool(std::string& error)>& call);
    void UpdateData(bool saveAndValidate);
    void OnDestroy();
    void ApplyChange(const DisplayChange& change);
    void WarnUser(const std::string& text);

    // StartStopView
    void ReadFields(std::string& token, std::string& hostname) override;
    void ShowMessage(const std::string& text) override;
    void ShowRunning(bool running) override;
    // StartSettings
    void StoreToken(const std::string& token) override;
    void StoreHostname(const std::string& hostname) override;

    SettingsStore& m_settings;

    QIcon m_hIcon;
    bool m_bInTray = false;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnStop = nullptr;
    MarkupStatic* m_stcExpiry = nullptr;
    MarkupStatic* m_stcLevel = nullptr;
    std::string m_token;
    std::string m_hostname;
    QLineEdit* m_editToken = nullptr;
    QLineEdit* m_editHostname = nullptr;
    QLabel* m_stcStatus = nullptr;
    TrayIcon* m_trayIcon = nullptr; // child of the window
    const char* m_pszBalloonTitle = nullptr;
    QGroupBox* m_grpConfig = nullptr;
    CTransparentStatic* m_logo = nullptr;
    MarkupStatic* m_stcPublicIp = nullptr;

    DisplayBridge* m_display = nullptr; // child of the window
    CommandGate m_gate;                 // holds commands back while the keyring is waited for
    bool m_hourlyQueryHeld = false;     // an hourly query waits behind the gate
    std::unique_ptr<UpdateController> m_updates; // the worker handle and the poll interval
    QTimer* m_hourlyTimer = nullptr;
    QMenu* m_windowMenu = nullptr; // child of the window
};

} // namespace morvex
