/*
 * Converts a year-month-day text to the local time at which that day begins. ExpiryMidnight passes
 * one shrinking view through ScanInt and ScanLiteral in turn; each takes its part off the front on
 * success, and the first failure stops the scan. The numbers are then range-checked and given to
 * mktime.
 */
#include "service/ExpiryDate.h"

#include <cctype>
#include <charconv>
#include <limits>

namespace morvex {
namespace {

// One "%d" of a scan: blanks, an optional sign, digits. Refuses what does not fit in an int.
std::optional<int> ScanInt(std::string_view& rest) {
    while (!rest.empty() && std::isspace(static_cast<unsigned char>(rest.front()))) {
        rest.remove_prefix(1);
    }
    std::string_view digits = rest;
    bool negative = false;
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) {
        negative = digits.front() == '-';
        digits.remove_prefix(1);
    }
    long long magnitude = 0;
    const auto [end, error] =
        std::from_chars(digits.data(), digits.data() + digits.size(), magnitude);
    // A negative magnitude means a second sign, as in "--5", because from_chars accepts a minus
    // itself.
    if (error != std::errc{} || magnitude < 0) {
        return std::nullopt;
    }
    const long long value = negative ? -magnitude : magnitude;
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    rest.remove_prefix(static_cast<std::size_t>(end - rest.data()));
    return static_cast<int>(value);
}

bool ScanLiteral(std::string_view& rest, char literal) {
    if (rest.empty() || rest.front() != literal) {
        return false;
    }
    rest.remove_prefix(1);
    return true;
}

} // namespace

std::optional<std::time_t> ExpiryMidnight(std::string_view text) {
    std::string_view rest = text;
    const std::optional<int> year = ScanInt(rest);
    // Blanks are skipped before a number but not before the dash: "2025- 3-7" is read, "2025 -3-7"
    // is refused.
    const std::optional<int> month =
        year && ScanLiteral(rest, '-') ? ScanInt(rest) : std::optional<int>{};
    const std::optional<int> day =
        month && ScanLiteral(rest, '-') ? ScanInt(rest) : std::optional<int>{};
    if (!year || !month || !day || *year < 1970 || *month < 1 || *month > 12 || *day < 1 ||
        *day > 31) {
        return std::nullopt;
    }
    std::tm midnight{};
    // A tm counts years from 1900 and months from 0, so 2025-3-7 is stored as 125, 2 and 7.
    midnight.tm_year = *year - 1900;
    midnight.tm_mon = *month - 1;
    midnight.tm_mday = *day;
    // A negative value lets the C library work out whether daylight saving time applies on that
    // day; a fixed 0 could put the result an hour off.
    midnight.tm_isdst = -1;
    const std::time_t converted = std::mktime(&midnight);
    if (converted == static_cast<std::time_t>(-1)) {
        return std::nullopt;
    }
    return converted;
}

} // namespace morvex
