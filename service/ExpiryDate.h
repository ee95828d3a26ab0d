#pragma once

#include <ctime>
#include <optional>
#include <string_view>

namespace morvex {

// Local midnight at the start of the day that `text` names as year-month-day (read like "%d-%d-%d":
// blanks before a number are skipped, anything after the day is ignored). Refused (no value) for a
// year before 1970, a month outside 1..12, a day outside 1..31, a number missing or too large for
// int, or a date the C library cannot convert. A day past the month's end rolls over.
std::optional<std::time_t> ExpiryMidnight(std::string_view text);

} // namespace morvex
