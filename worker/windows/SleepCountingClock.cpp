#include "worker/SleepCountingClock.h"

#include <windows.h>

namespace morvex {

// GetTickCount64 counts the time the machine spends in sleep and hibernation, in milliseconds:
// fine enough for a schedule in seconds.
SleepCountingClock::time_point SleepCountingClock::now() noexcept {
    return time_point(std::chrono::milliseconds(GetTickCount64()));
}

} // namespace morvex
