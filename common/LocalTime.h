#pragma once

#include <ctime>
#include <optional>

namespace morvex {

// `when` in the local time zone (TZ when set, else the system's), or nothing when it cannot be
// put in local terms. Safe to call from any thread.
std::optional<std::tm> LocalTime(std::time_t when);

} // namespace morvex
