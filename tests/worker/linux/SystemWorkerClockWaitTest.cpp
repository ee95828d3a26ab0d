#include "worker/WorkerClock.h"

#include <gtest/gtest.h>

#include <pthread.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

// The C library's timed waits, as this program calls them, seen on their way (the link wraps
// them) and then made as asked: which clock each deadline is on.
namespace {
thread_local std::vector<clockid_t>* t_waitClocks = nullptr;

void Note(clockid_t clock) {
    if (t_waitClocks != nullptr) {
        t_waitClocks->push_back(clock);
    }
}
} // namespace

extern "C" {
int __real_pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const timespec*);
int __real_pthread_cond_timedwait(pthread_cond_t*, pthread_mutex_t*, const timespec*);

int __wrap_pthread_cond_clockwait(pthread_cond_t* cond, pthread_mutex_t* mutex, clockid_t clock,
                                  const timespec* deadline) {
    Note(clock);
    return __real_pthread_cond_clockwait(cond, mutex, clock, deadline);
}

// std::condition_variable's own has the default attributes: its deadline is on the wall clock.
int __wrap_pthread_cond_timedwait(pthread_cond_t* cond, pthread_mutex_t* mutex,
                                  const timespec* deadline) {
    Note(CLOCK_REALTIME);
    return __real_pthread_cond_timedwait(cond, mutex, deadline);
}
}

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

// A wall clock set back (NTP correcting a clock kept in local time, say) moves every deadline on
// CLOCK_REALTIME by as much, and no deadline on CLOCK_MONOTONIC: the worker's wait must be one of
// the latter, or the next update could come hours late.
TEST(SystemWorkerClockWait, WaitsOnTheClockThatNoSettingOfTheWallClockMoves) {
    WorkerClock& clock = SystemWorkerClock();
    std::mutex mutex;
    std::condition_variable wake;
    std::unique_lock lock(mutex);
    std::vector<clockid_t> clocks;
    t_waitClocks = &clocks;
    clock.WaitUntil(lock, wake, clock.Now() + 50ms, [] { return false; });
    t_waitClocks = nullptr;
    ASSERT_FALSE(clocks.empty()) << "the wait made no timed wait";
    EXPECT_EQ(std::count(clocks.begin(), clocks.end(), CLOCK_MONOTONIC),
              static_cast<long>(clocks.size()))
        << "a deadline on another clock than CLOCK_MONOTONIC";
}

// Run in a time namespace whose boot clock is ahead of its monotonic clock
// (in-time-namespace.sh), as after that much sleep: the clock counts it as time asleep.
TEST(SystemWorkerClockWait, CountsTheBootClocksLeadAsTimeAsleep) {
    const char* ahead = std::getenv("MORVEX_TEST_BOOT_AHEAD");
    if (ahead == nullptr) {
        GTEST_SKIP() << "no time namespace could be made here";
    }
    const std::chrono::seconds lead(std::stoi(ahead));
    WorkerClock& clock = SystemWorkerClock();
    const auto asleep = clock.Asleep();
    EXPECT_GE(asleep, lead);
    // Never more than the time since the boot clock began: it is not the wall clock's lead.
    EXPECT_LE(asleep, clock.Now().time_since_epoch());
}

} // namespace
} // namespace morvex::testing
