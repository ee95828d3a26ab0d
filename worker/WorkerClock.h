#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace morvex {

// Where an update worker reads the time and how it waits, so that its schedule can be run on a
// clock other than the steady clock. A clock must outlive every worker that uses it.
class WorkerClock {
public:
    using TimePoint = std::chrono::steady_clock::time_point;

    virtual ~WorkerClock() = default;

    virtual TimePoint Now() = 0;
    // The worker's wait between updates: until `until`, or until `wake` is notified with `stopped`
    // true.
    // `lock` holds the mutex that guards `stopped`. It may come back early; the caller looks again.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           TimePoint until, const std::function<bool()>& stopped) = 0;
};

// The steady clock and a real wait on the condition variable.
WorkerClock& SteadyWorkerClock();

} // namespace morvex
