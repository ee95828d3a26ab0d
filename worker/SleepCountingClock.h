#pragma once

#include <chrono>

namespace morvex {

// The time line the workers' schedule is counted on: monotonic, and counting the time the machine
// slept, so that an update falls due during sleep as it would awake. No setting of the wall clock
// moves it. Linux reads CLOCK_BOOTTIME, Windows the tick count that includes sleep.
struct SleepCountingClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<SleepCountingClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept;
    // The time the machine has spent asleep since it started: how far this clock has run ahead of
    // the monotonic one that stands still in sleep (CLOCK_MONOTONIC, the unbiased interrupt time).
    static duration asleep() noexcept;
};

} // namespace morvex
