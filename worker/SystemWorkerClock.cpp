#include "worker/WorkerClock.h"

#include <chrono>

// libstdc++ waits for a steady-clock deadline on CLOCK_MONOTONIC only where the C library can
// (pthread_cond_clockwait); elsewhere it turns it into a wall-clock deadline, which a clock set
// back would put off by as much.
#if defined(__linux__) && defined(__GLIBCXX__) && !defined(_GLIBCXX_USE_PTHREAD_COND_CLOCKWAIT)
#error "std::condition_variable cannot wait on CLOCK_MONOTONIC with this C library"
#endif

namespace morvex {
namespace {

class SystemClock final : public WorkerClock {
public:
    TimePoint Now() override { return SleepCountingClock::now(); }
    Duration Asleep() override { return SleepCountingClock::asleep(); }

    // A condition variable cannot wait on the sleep-counting clock; the remaining time is waited
    // out on the steady clock instead. That wait stands still while the machine sleeps, so the
    // worker keeps each wait short (UpdateSchedule::NextLook) and notices a sleep soon after it.
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   TimePoint until, const std::function<bool()>& woken) override {
        wake.wait_for(lock, until - Now(), woken);
    }
};

} // namespace

WorkerClock& SystemWorkerClock() {
    static SystemClock clock;
    return clock;
}

} // namespace morvex
