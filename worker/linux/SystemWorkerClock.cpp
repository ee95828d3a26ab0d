#include "worker/WorkerClock.h"

#include <time.h>

namespace morvex {
namespace {

class BootTimeClock final : public WorkerClock {
public:
    TimePoint Now() override { return SleepCountingClock::now(); }

    // A condition variable cannot wait on CLOCK_BOOTTIME, and a wait on the monotonic clock
    // stands still while the machine sleeps. The wall clock runs on through sleep, and the kernel
    // fires a wall-clock deadline that passed meanwhile as soon as the machine wakes: so the
    // remaining time is waited out as a wall-clock deadline. A wall clock set forward only wakes
    // the worker early (it looks again); one set back delays that one wait by as much.
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   TimePoint until, const std::function<bool()>& woken) override {
        const auto remaining = until - Now();
        wake.wait_until(lock, std::chrono::system_clock::now() + remaining, woken);
    }
};

} // namespace

SleepCountingClock::time_point SleepCountingClock::now() noexcept {
    timespec ts{};
    clock_gettime(CLOCK_BOOTTIME, &ts);
    return time_point(std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec));
}

WorkerClock& SystemWorkerClock() {
    static BootTimeClock clock;
    return clock;
}

} // namespace morvex
