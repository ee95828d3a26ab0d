/*
 * Reads time and waits on the steady clock, through one shared clock object.
 */
#include "worker/WorkerClock.h"

namespace morvex {
namespace {

class SteadyClock final : public WorkerClock {
public:
    TimePoint Now() override { return std::chrono::steady_clock::now(); }

    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   TimePoint until, const std::function<bool()>& stopped) override {
        // The predicate is tested before sleeping too, so a stop set earlier returns at once.
        wake.wait_until(lock, until, stopped);
    }
};

} // namespace

WorkerClock& SteadyWorkerClock() {
    // Built on the first call, once even if threads race.
    static SteadyClock clock;
    return clock;
}

} // namespace morvex
