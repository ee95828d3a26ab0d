/*
 * A flag under a mutex stays set until Reset, so waits begun after a stop end at once too.
 */
#include "standin/StopSignal.h"

namespace morvex::standin {

bool StopSignal::WaitFor(std::chrono::milliseconds timeout) const {
    std::unique_lock lock(m_mutex);
    // The predicate ignores spurious wakeups.
    return m_changed.wait_for(lock, timeout, [this] { return m_stopping; });
}

void StopSignal::RequestStop() {
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_changed.notify_all();
}

void StopSignal::Reset() {
    const std::lock_guard lock(m_mutex);
    m_stopping = false;
}

} // namespace morvex::standin
