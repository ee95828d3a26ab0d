#include "worker/WorkerChannel.h"

#include <utility>

namespace morvex {

WorkerChannel::WorkerChannel(DisplayHandOver& display, std::atomic<int>& pollInterval)
    : m_display(&display), m_pollInterval(&pollInterval) {}

void WorkerChannel::HandOver(DisplayChange change) {
    // The display queues changes from the worker and never waits for the window's thread, so
    // holding the lock here cannot stall Revoke for long.
    const std::lock_guard guard(m_mutex);
    if (m_display != nullptr) {
        m_display->HandOver(std::move(change));
    }
}

void WorkerChannel::PublishPollInterval(int seconds) {
    const std::lock_guard guard(m_mutex);
    if (m_pollInterval != nullptr) {
        m_pollInterval->store(seconds);
    }
}

void WorkerChannel::Revoke() {
    const std::lock_guard guard(m_mutex);
    m_display = nullptr;
    m_pollInterval = nullptr;
}

} // namespace morvex
