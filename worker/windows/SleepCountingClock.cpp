#include "worker/SleepCountingClock.h"

#include <windows.h>

namespace morvex {

// GetTickCount64 counts the time the machine spends in sleep and hibernation, in milliseconds:
// fine enough for a schedule in seconds.
SleepCountingClock::time_point SleepCountingClock::now() noexcept {
    return time_point(std::chrono::milliseconds(GetTickCount64()));
}

// The unbiased interrupt time leaves sleep and hibernation out; both come from the same interrupt
// time, so they differ by the time asleep, give or take a tick of the tick count.
SleepCountingClock::duration SleepCountingClock::asleep() noexcept {
    using Hundreds = std::chrono::duration<long long, std::ratio<1, 10'000'000>>;
    ULONGLONG awake = 0;
    QueryUnbiasedInterruptTime(&awake);
    const auto total = std::chrono::milliseconds(GetTickCount64());
    // Signed, since the tick count may lag the finer count by a tick.
    return total - Hundreds(static_cast<long long>(awake));
}

} // namespace morvex
