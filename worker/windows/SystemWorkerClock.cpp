#include "worker/WorkerClock.h"

#include <windows.h>

namespace morvex {
namespace {

class TickCountClock final : public WorkerClock {
public:
    TimePoint Now() override { return SleepCountingClock::now(); }

    // The wait itself stands still while the machine sleeps; the program's resume event asks for
    // a catch-up, which wakes the worker, and its clock then shows the time slept.
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   TimePoint until, const std::function<bool()>& woken) override {
        wake.wait_for(lock, until - Now(), woken);
    }
};

} // namespace

// GetTickCount64 counts the time the machine spends in sleep and hibernation, in milliseconds:
// fine enough for a schedule in seconds.
SleepCountingClock::time_point SleepCountingClock::now() noexcept {
    return time_point(std::chrono::milliseconds(GetTickCount64()));
}

WorkerClock& SystemWorkerClock() {
    static TickCountClock clock;
    return clock;
}

} // namespace morvex
