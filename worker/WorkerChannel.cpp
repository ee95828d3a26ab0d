#include "worker/WorkerChannel.h"

namespace morvex {

WorkerChannel::WorkerChannel(OutcomeReport& report, std::atomic<int>& pollInterval)
    : m_report(&report), m_pollInterval(&pollInterval) {}

template <typename Pass>
void WorkerChannel::PassOn(Pass pass) {
    // The window queues changes from the worker and the daemon only writes a log line, neither
    // waiting for another thread, so holding the lock here cannot stall Revoke for long.
    const std::lock_guard guard(m_mutex);
    if (m_report != nullptr) {
        pass(*m_report);
    }
}

void WorkerChannel::Status(const StatusReport& status) {
    PassOn([&](OutcomeReport& report) { report.Status(status); });
}

void WorkerChannel::Address(const std::string& ip) {
    PassOn([&](OutcomeReport& report) { report.Address(ip); });
}

void WorkerChannel::ServiceLevel(int level) {
    PassOn([&](OutcomeReport& report) { report.ServiceLevel(level); });
}

void WorkerChannel::Expiry(const std::string& day, bool ended) {
    PassOn([&](OutcomeReport& report) { report.Expiry(day, ended); });
}

void WorkerChannel::PublishPollInterval(int seconds) {
    const std::lock_guard guard(m_mutex);
    if (m_pollInterval != nullptr) {
        m_pollInterval->store(seconds);
    }
}

void WorkerChannel::Revoke() {
    const std::lock_guard guard(m_mutex);
    m_report = nullptr;
    m_pollInterval = nullptr;
}

} // namespace morvex
