#pragma once

#include "worker/SleepCountingClock.h"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace morvex {

// Where an update worker reads the time and how it waits, so that its schedule can be run on a
// clock other than the system's. A clock must outlive every worker that uses it.
class WorkerClock {
public:
    using TimePoint = SleepCountingClock::time_point;
    using Duration = SleepCountingClock::duration;

    virtual ~WorkerClock() = default;

    virtual TimePoint Now() = 0;
    // The time the machine has slept since it started; when it grows, the machine woke up.
    virtual Duration Asleep() = 0;
    // The worker's wait between looks at its schedule: until `until`, or until `wake` is notified
    // with `woken` true (a Stop or a catch-up). `lock` holds the mutex that guards what `woken`
    // reads. It may come back early, or late by the time the machine slept; the caller looks again.
    virtual void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                           TimePoint until, const std::function<bool()>& woken) = 0;
};

// The sleep-counting clock, and a wait for its remaining time on the steady clock, which no
// setting of the wall clock moves and which stands still while the machine sleeps.
WorkerClock& SystemWorkerClock();

} // namespace morvex
