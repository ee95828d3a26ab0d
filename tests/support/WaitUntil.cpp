/*
 * Polls a condition every 10 ms until a steady-clock deadline.
 */
#include "WaitUntil.h"

#include <thread>

namespace morvex::testing {

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    // The condition is tested before the deadline, so even a zero limit gets one look.
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace morvex::testing
