#pragma once

#include "window/MainWindow.h"
#include "window/WindowSurface.h"

#include <QDialog>
#include <QIcon>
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

// The program's main window drawn with Qt Widgets: the token and host name fields, Start and
// Stop, the public address, service level, expiry and status line, laid out from its template.
// What the window does is MainWindow's; this class maps it onto the widgets, the tray icon, the
// window menu and Qt's event loop. Closing it by Enter or Esc ends the program.
class CselvarinDlg final : public QDialog, private WindowSurface {
public:
    static constexpr int kHourlyTimerId = MainWindow::kHourlyTimerId;
    // Window-menu commands: the About item, and the standard ones the window honours.
    static constexpr unsigned IDM_ABOUTBOX = MainWindow::kAboutCommand;
    static constexpr unsigned SC_MINIMIZE = MainWindow::kMinimizeCommand;
    static constexpr unsigned SC_CLOSE = MainWindow::kCloseCommand;

    explicit CselvarinDlg(SettingsStore& settings, QWidget* parent = nullptr);
    ~CselvarinDlg() override;

    // Sets the window up and runs it until it ends; returns the dialog's result.
    int DoModal();
    // Creates the controls and runs the set-up (MainWindow::OnInitDialog). DoModal calls it;
    // tests call it alone.
    void OnInitDialog();

    // The handlers, as the widgets, the timer, the tray icon and the window menu call them.
    void OnBnClickedStart() { m_window.OnBnClickedStart(); }
    void OnBnClickedStop() { m_window.OnBnClickedStop(); }
    void OnTimer(int timerId) { m_window.OnTimer(timerId); }
    void OnTrayShow() { m_window.OnTrayShow(); }
    void OnTrayUpdateNow() { m_window.OnTrayUpdateNow(); }
    void OnTrayExit() { m_window.OnTrayExit(); }
    // Moving and sizing, which MainWindow leaves to the system, belong to the window manager here.
    void OnSysCommand(unsigned command) { m_window.OnSysCommand(command); }
    void OnLogoClicked() { m_window.OnLogoClicked(); }
    // Once DoModal has returned: see MainWindow::OnWindowEnded.
    void OnWindowEnded() { m_window.OnWindowEnded(); }

    bool InTray() const { return m_window.InTray(); }
    bool GaveUpOnWorker() const { return m_window.GaveUpOnWorker(); }
    // The window menu: Minimize and Close, then a separator and the About item.
    QMenu* WindowMenu() const { return m_windowMenu; }
    TrayIcon* Tray() const { return m_trayIcon; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;
    // Esc, as Qt's dialog has it.
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void CreateControls();
    void NameControlsForScreenReaders();
    void AppendAboutItem();
    QWidget* Control(int control) const;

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

    QIcon m_hIcon;
    QPushButton* m_btnStart = nullptr;
    QPushButton* m_btnStop = nullptr;
    MarkupStatic* m_stcExpiry = nullptr;
    MarkupStatic* m_stcLevel = nullptr;
    QLineEdit* m_editToken = nullptr;
    QLineEdit* m_editHostname = nullptr;
    QLabel* m_stcStatus = nullptr;
    TrayIcon* m_trayIcon = nullptr; // child of the window
    QGroupBox* m_grpConfig = nullptr;
    CTransparentStatic* m_logo = nullptr;
    MarkupStatic* m_stcPublicIp = nullptr;
    QTimer* m_hourlyTimer = nullptr; // child of the window
    QMenu* m_windowMenu = nullptr;   // child of the window

    DisplayBridge* m_display; // child of the window; hands the worker's changes to m_window
    MainWindow m_window;
};

} // namespace morvex
