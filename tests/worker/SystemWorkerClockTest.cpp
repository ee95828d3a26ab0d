#include "worker/UpdateSchedule.h"
#include "worker/WorkerClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

// The worker takes a growth of the time asleep for a wake-up, and holds back its update for the
// network to settle: the two clocks of a machine that stays awake must not drift that far apart
// across a wait, or the worker would put off its updates with every look.
TEST(SystemWorkerClock, AnAwakeWaitAddsNoTimeAsleep) {
    WorkerClock& clock = SystemWorkerClock();
    std::mutex mutex;
    std::condition_variable wake;
    std::unique_lock lock(mutex);
    const auto asleepBefore = clock.Asleep();
    const auto before = clock.Now();
    clock.WaitUntil(lock, wake, before + 2s, [] { return false; });
    const auto after = clock.Now();
    EXPECT_GT(after - before, 1s) << "the wait did not wait";
    const auto asleepAfter = clock.Asleep();
    EXPECT_LT(asleepAfter - asleepBefore, UpdateSchedule::kNoticedSleep);
    EXPECT_GT(asleepAfter - asleepBefore, -UpdateSchedule::kNoticedSleep);
}

} // namespace
} // namespace morvex::testing
