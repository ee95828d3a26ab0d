#include "worker/UpdateController.h"

#include "common/DebugPrint.h"

#include <system_error>

namespace morvex {

UpdateController::UpdateController(StartStopView& view, StartSettings& settings,
                                   DisplayHandOver& display, WorkerClock& clock)
    : m_view(view), m_settings(settings), m_display(std::in_place, display), m_report(*m_display),
      m_clock(clock), m_client(m_report) {}

UpdateController::UpdateController(StartStopView& view, StartSettings& settings,
                                   OutcomeReport& report, WorkerClock& clock)
    : m_view(view), m_settings(settings), m_report(report), m_clock(clock), m_client(report) {}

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

    DropWorker();
    try {
        m_worker =
            std::make_unique<UpdateWorker>(token, hostname, m_report, m_pollInterval, m_clock);
    } catch (const std::system_error&) {
        // No thread: nothing to report; a later Stop finds no worker.
    }
    m_view.ShowRunning(true);
}

void UpdateController::OnBnClickedStop() {
    if (m_worker && !m_worker->Stop(kStopWait)) {
        DebugPrint("kill thread...");
        // Cut off, it ends by itself after its request; no later Stop waits for it again.
        m_worker.reset();
        m_gaveUpOnWorker = true;
    }
    DebugPrint("thread exit ok");
    m_view.ShowRunning(false);
}

void UpdateController::AutoStart(const std::string& token, const std::string& hostname) {
    if (!token.empty() && !hostname.empty()) {
        OnBnClickedStart();
    }
}

void UpdateController::DropWorker() {
    // Not waited for: one that has not ended by now is cut off, and counts as given up on as if a
    // Stop had waited for it in vain.
    if (m_worker && !m_worker->Stop(std::chrono::milliseconds::zero())) {
        m_gaveUpOnWorker = true;
    }
    m_worker.reset();
}

bool UpdateController::CatchUp(CatchUpReason reason) {
    return m_worker && m_worker->CatchUp(reason);
}

void UpdateController::ShowUnknownAccount() {
    m_client.ShowServiceLevel(0);
    m_client.ShowExpiry("");
}

void UpdateController::OnHourlyTimer(const std::string& token, const std::string& hostname) {
    m_client.QueryAccount(token, hostname);
}

} // namespace morvex
