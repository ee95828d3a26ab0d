#include "worker/UpdateRunner.h"

#include <system_error>
#include <utility>

namespace morvex {

UpdateRunner::UpdateRunner(OutcomeReport& report, WorkerClock& clock)
    : m_report(report), m_clock(clock) {}

bool UpdateRunner::Start(UpdateJob job) {
    DropWorker();
    try {
        m_worker =
            std::make_unique<UpdateWorker>(std::move(job), m_report, m_pollInterval, m_clock);
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

bool UpdateRunner::Stop(std::chrono::milliseconds limit) {
    if (m_worker && !m_worker->Stop(limit)) {
        // Cut off, it ends by itself after its request; no later Stop waits for it again.
        m_worker.reset();
        m_gaveUpOnWorker = true;
        return false;
    }
    return true;
}

void UpdateRunner::RequestStop() {
    if (m_worker) {
        m_worker->RequestStop();
    }
}

void UpdateRunner::DropWorker() {
    // Not waited for: one that has not ended by now is cut off, and counts as given up on as if a
    // Stop had waited for it in vain.
    if (m_worker && !m_worker->Stop(std::chrono::milliseconds::zero())) {
        m_gaveUpOnWorker = true;
    }
    m_worker.reset();
}

bool UpdateRunner::CatchUp(CatchUpReason reason) {
    return m_worker && m_worker->CatchUp(reason);
}

} // namespace morvex
