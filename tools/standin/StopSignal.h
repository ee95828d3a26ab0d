#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace morvex::standin {

// Lets deliberately slow answers (hangs, delays, pauses between pieces) end at once when the
// service stops, so that Stop never waits for them.
class StopSignal {
public:
    // Waits up to `timeout`; true when a stop was requested before or during the wait.
    bool WaitFor(std::chrono::milliseconds timeout) const;
    void RequestStop();
    void Reset();

private:
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    bool m_stopping = false;
};

} // namespace morvex::standin
