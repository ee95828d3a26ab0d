#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>

namespace morvex {

// The time line the workers' schedule is counted on: monotonic, and counting the time the machine
// slept, so that an update that fell due during sleep is made right after wake-up. Linux reads
// CLOCK_BOOTTIME, Windows the tick count that includes sleep.
struct SleepCountingClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<SleepCountingClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
};

// Where an update worker reads the time and how it waits, so that its schedule can be run on a
// clock other than the system's. A clock must outlive every worker that uses it.
class WorkerClock {
public:
    using TimePoint = SleepCountingClock::time_point;

    virtual ~WorkerClock() = default;

    virtual TimePoint Now() = 0;
    // The worker's wait between updates: until `until`, or until `wake` is notified with `woken`
    // true (a Stop or a catch-up). `lock` holds the mutex that guards what `woken` reads. It may
    // come back early; the caller looks again.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           TimePoint until, const std::function<bool()>& woken) = 0;
};

// The sleep-counting clock and a real wait on the condition variable that ends promptly after a
// wake-up from sleep when its time fell due meanwhile.
WorkerClock& SystemWorkerClock();

} // namespace morvex
