#include "window/MainWindow.h"

#include "BuildConfig.h"
#include "app/ApplicationName.h"
#include "app/AutoStart.h"
#include "app/SettingsStore.h"
#include "window/ControlIds.h"

#include <utility>
#include <variant>

namespace morvex {

MainWindow::MainWindow(WindowSurface& surface, SettingsStore& settings, DisplayHandOver& display)
    : m_surface(surface), m_settings(settings), m_gate([&surface](CommandGate::Command command) {
          surface.PostToNextTurn(std::move(command));
      }),
      m_updates(static_cast<StartStopView&>(*this), static_cast<StartSettings&>(*this), display) {}

void MainWindow::OnInitDialog() {
    SetupDialog();
    m_surface.StartTimer(kHourlyTimerId, kHour);
}

void MainWindow::SetupDialog() {
    ReadStoredToken();
    WithSettings([this](std::string& error) { return m_settings.ReadHostname(m_hostname, error); });
    UpdateData(false);

    m_updates.ShowUnknownAccount();

    CreateTrayIcon();

    RegisterAutoStart();
    std::string error;
    m_settings.WriteAutoRun(error);

    m_surface.SetButtonImage(IDC_START);
    m_surface.EnableControl(IDC_STOP, false);
    m_surface.SetButtonImage(IDC_STOP);

    m_updates.AutoStart(m_token, m_hostname);
}

void MainWindow::CreateTrayIcon() {
    m_pszBalloonTitle = "morvex";
    if (m_surface.CreateTrayIcon("HalvenorDDNS")) {
        m_surface.ShowBalloon("启动成功", m_pszBalloonTitle);
        m_bInTray = false;
    }
}

void MainWindow::OnCommand(int control) {
    if (control != IDC_START && control != IDC_STOP) {
        return;
    }
    m_gate.Run([this, control] {
        // Held back, the click may find its button disabled by now: a Start that went before it.
        const bool enabled = (control == IDC_STOP) == m_running;
        if (!enabled) {
            return;
        }
        if (control == IDC_START) {
            OnBnClickedStart();
        } else {
            OnBnClickedStop();
        }
    });
}

void MainWindow::OnBnClickedStart() {
    m_updates.OnBnClickedStart();
}

void MainWindow::OnBnClickedStop() {
    m_updates.OnBnClickedStop();
}

void MainWindow::OnTimer(int timerId) {
    // Ticks while one query waits behind the gate make no second one.
    if (timerId == kHourlyTimerId && !std::exchange(m_hourlyQueryHeld, true)) {
        m_gate.Run([this] {
            m_hourlyQueryHeld = false;
            m_updates.OnHourlyTimer(m_token, m_hostname);
        });
    }
}

void MainWindow::OnTrayShow() {
    const bool wasInTray = m_bInTray;
    m_bInTray = !wasInTray;
    if (wasInTray) {
        m_surface.RestoreWindow();
    } else {
        m_surface.HideWindow();
    }
}

void MainWindow::OnTrayUpdateNow() {
    CatchUp(CatchUpReason::kRequest);
}

void MainWindow::OnResume() {
    CatchUp(CatchUpReason::kResume);
}

void MainWindow::OnNetworkChange() {
    CatchUp(CatchUpReason::kNetworkChange);
}

void MainWindow::CatchUp(CatchUpReason reason) {
    m_gate.Run([this, reason] { m_updates.CatchUp(reason); });
}

void MainWindow::OnTrayExit() {
    m_gate.Run([this] {
        m_surface.RemoveTrayIcon();
        OnBnClickedStop();
        m_surface.EndProcess(1);
    });
}

void MainWindow::OnClose() {
    // With no notification area there would be no icon to bring a hidden window back: the
    // window is minimised instead, and the updates go on all the same.
    if (!m_surface.HasNotificationArea()) {
        m_surface.MinimizeWindow();
        return;
    }
    m_surface.HideWindow();
    m_bInTray = true;
}

bool MainWindow::OnSysCommand(unsigned command) {
    switch (command & 0xFFF0) {
    case kAboutCommand:
        m_surface.ShowAboutBox();
        return true;
    case kMinimizeCommand:
        m_surface.MinimizeWindow();
        return true;
    case kCloseCommand:
        OnClose();
        return true;
    default:
        return false;
    }
}

void MainWindow::OnLogoClicked() {
    const std::string address = build::kWebUrl;
    if (!m_surface.OpenWebPage(address)) {
        m_surface.WarningBeep();
        WarnUser("无法打开网页 " + address + "：没有找到能打开它的程序。");
    }
}

void MainWindow::OnOK() {
    UpdateData(true);
    m_surface.EndWindow(WindowEnd::kOk);
}

void MainWindow::OnCancel() {
    m_surface.EndWindow(WindowEnd::kCancel);
}

void MainWindow::OnWindowEnded() {
    OnBnClickedStop();
    if (GaveUpOnWorker()) {
        // That worker may still be inside its request, using the request state and the debug
        // channel: the process ends without tearing them down under it.
        m_surface.EndProcess(0);
    }
}

void MainWindow::ApplyChange(const DisplayChange& change) {
    // The status line is plain narrow text; the public IP box takes narrow markup, the level and
    // expiry boxes UTF-16 markup.
    if (std::holds_alternative<std::string>(change.text)) {
        if (change.control == IDC_STATUS) {
            m_surface.SetControlText(IDC_STATUS, std::get<std::string>(change.text));
        } else if (change.control == IDC_PUBLIC_IP) {
            m_surface.SetControlMarkup(IDC_PUBLIC_IP, change.text);
            NoticeAddress(change.address);
        }
    } else if (change.control == IDC_LEVEL || change.control == IDC_EXPIRY) {
        m_surface.SetControlMarkup(change.control, change.text);
    }
}

void MainWindow::NoticeAddress(std::string address) {
    // A box that shows nothing has no address to compare the next one with.
    if (address.empty()) {
        return;
    }
    const std::string before = std::exchange(m_shownAddress, address);
    // The first address after the start is what the machine had all along: no change to tell.
    if (!before.empty() && before != address) {
        m_surface.ShowNotification("公网IP已变更: " + before + " → " + address,
                                   m_pszBalloonTitle != nullptr ? m_pszBalloonTitle : "");
    }
}

void MainWindow::UpdateData(bool saveAndValidate) {
    if (saveAndValidate) {
        m_token = m_surface.FieldText(IDC_TOKEN);
        m_hostname = m_surface.FieldText(IDC_HOSTNAME);
    } else {
        m_surface.SetFieldText(IDC_TOKEN, m_token);
        m_surface.SetFieldText(IDC_HOSTNAME, m_hostname);
    }
}

void MainWindow::WarnUser(const std::string& text) {
    m_surface.ShowWarning(ApplicationName(), text);
}

void MainWindow::ReadFields(std::string& token, std::string& hostname) {
    UpdateData(true);
    token = m_token;
    hostname = m_hostname;
}

void MainWindow::ShowMessage(const std::string& text) {
    WarnUser(text);
}

void MainWindow::ShowRunning(bool running) {
    m_running = running;
    const int now = running ? IDC_STOP : IDC_START;
    const int before = running ? IDC_START : IDC_STOP;
    // The button just pressed hands the focus to its partner. Left to the toolkit, the focus would
    // pass on to an edit field, whose blinking caret keeps a shown window repainting twice a
    // second.
    const bool hadFocus = m_surface.ControlHasFocus(before);
    m_surface.EnableControl(now, true);
    m_surface.EnableControl(before, false);
    if (hadFocus) {
        m_surface.FocusControl(now);
    }
}

void MainWindow::StoreToken(const std::string& token) {
    if (!WithSettings([&](std::string& error) { return m_settings.WriteToken(token, error); })) {
        return;
    }
    if (token.empty() && m_settings.TokenUnread()) {
        // The field is empty only because the stored token could not be read at start; the
        // store may give it back now (on Linux, a keyring that has come up).
        ReadStoredToken();
        UpdateData(false);
    }
}

void MainWindow::ReadStoredToken() {
    WithSettings([this](std::string& error) { return m_settings.ReadToken(m_token, error); });
}

void MainWindow::StoreHostname(const std::string& hostname) {
    WithSettings([&](std::string& error) { return m_settings.WriteHostname(hostname, error); });
}

bool MainWindow::WithSettings(const std::function<bool(std::string& error)>& call) {
    std::string error;
    bool done = false;
    m_gate.WhileBusy([&] { done = call(error); });
    if (!done) {
        WarnUser(error);
    }
    return done;
}

} // namespace morvex
