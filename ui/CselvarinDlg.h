#pragma once

#include "worker/StartStopView.h"
#include "worker/UpdateController.h"

#include <QDialog>
#include <QIcon>
#include <memory>
#include <string>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTimer;

namespace morvex {

class DisplayBridge;
class MarkupStatic;
class ServiceClient;
class SettingsStore;
struct DisplayChange;

// The program's main window: the token and host name fields, Start and Stop, the public address,
// service level, expiry and status line. Closing it by Enter or Esc ends the program.
class CselvarinDlg final : public QDialog, private StartStopView, private StartSettings {
public:
    static constexpr int kHourlyTimerId = 0;
    static constexpr int kHourMs = 3'600'000;

    explicit CselvarinDlg(SettingsStore& settings, QWidget* parent = nullptr);
    ~CselvarinDlg() override;

    // Sets the window up and runs it until it ends; returns the dialog's result.
    int DoModal();
    // Creates the controls and runs the set-up: settings read and shown, the auto-start entry,
    // the worker's auto-start, the hourly timer. DoModal calls it; tests call it alone.
    void OnInitDialog();

    // The service calls of the window's own thread, delegated to the service code (the worker
    // has its own, which report through its channel).
    bool QueryAccount();
    void ShowServiceLevel(int level);
    void ShowExpiry(const std::string& expiredDatetime);
    void ShowStatus(const std::string& text);

    void OnBnClickedStart();
    void OnBnClickedStop();
    void OnTimer(int timerId);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void done(int result) override;

private:
    void CreateControls();
    void SetupDialog();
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
    QGroupBox* m_grpConfig = nullptr;
    QLabel* m_logo = nullptr;
    MarkupStatic* m_stcPublicIp = nullptr;

    DisplayBridge* m_display = nullptr; // child of the window
    std::unique_ptr<ServiceClient> m_client;
    std::unique_ptr<UpdateController> m_updates; // the worker handle and the poll interval
    QTimer* m_hourlyTimer = nullptr;
};

} // namespace morvex
