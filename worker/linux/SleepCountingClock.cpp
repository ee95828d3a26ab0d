#include "worker/SleepCountingClock.h"

#include <time.h>

namespace morvex {
namespace {

SleepCountingClock::duration Read(clockid_t id) {
    timespec ts{};
    clock_gettime(id, &ts);
    return std::chrono::seconds(ts.tv_sec) + std::chrono::nanoseconds(ts.tv_nsec);
}

} // namespace

SleepCountingClock::time_point SleepCountingClock::now() noexcept {
    return time_point(Read(CLOCK_BOOTTIME));
}

// The two clocks differ by exactly the time spent in suspend: the kernel adds it to the boot
// clock at each resume.
SleepCountingClock::duration SleepCountingClock::asleep() noexcept {
    const duration monotonic = Read(CLOCK_MONOTONIC);
    return Read(CLOCK_BOOTTIME) - monotonic;
}

} // namespace morvex
