#include "worker/UpdateController.h"

#include "common/DebugPrint.h"

namespace morvex {

UpdateController::UpdateController(StartStopView& view, StartSettings& settings,
                                   DisplayHandOver& display, WorkerClock& clock)
    : m_view(view), m_settings(settings), m_display(display), m_client(m_display),
      m_runner(m_display, clock) {}

void UpdateController::OnBnClickedStart() {
    std::string token;
    std::string hostname;
    m_view.ReadFields(token, hostname);
    if (token.empty()) {
        m_view.ShowMessage("请输入TOKEN.");
        m_settings.StoreToken("");
        return;
    }
    if (hostname.empty()) {
        m_view.ShowMessage("请输入域名.");
        m_settings.StoreHostname("");
        return;
    }
    m_settings.StoreToken(token);
    m_settings.StoreHostname(hostname);

    // No thread: nothing to report; a later Stop finds no worker.
    m_runner.Start({.token = token, .hostname = hostname});
    m_view.ShowRunning(true);
}

void UpdateController::OnBnClickedStop() {
    if (!m_runner.Stop(kStopWait)) {
        DebugPrint("kill thread...");
    }
    DebugPrint("thread exit ok");
    m_view.ShowRunning(false);
}

void UpdateController::AutoStart(const std::string& token, const std::string& hostname) {
    if (!token.empty() && !hostname.empty()) {
        OnBnClickedStart();
    }
}

bool UpdateController::CatchUp(CatchUpReason reason) {
    return m_runner.CatchUp(reason);
}

void UpdateController::ShowUnknownAccount() {
    m_client.ShowServiceLevel(0);
    m_client.ShowExpiry("");
}

void UpdateController::OnHourlyTimer(const std::string& token, const std::string& hostname) {
    m_client.QueryAccount(token, hostname);
}

} // namespace morvex
