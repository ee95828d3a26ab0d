/*
 * Puts the local time in front of a status text.
 */
#include "service/StatusLine.h"

#include "common/LocalTime.h"

#include <array>

namespace morvex {

std::string FormatStatusLine(std::time_t now, std::string_view text) {
    // Zero-filled, so it reads as an empty string when LocalTime gives nothing.
    std::array<char, 128> stamp{};
    if (const std::optional<std::tm> local = LocalTime(now)) {
        std::strftime(stamp.data(), stamp.size(), "%Y-%m-%d %H:%M:%S", &*local);
    }
    std::string line(stamp.data());
    line += "  ";
    line += text;
    return line;
}

} // namespace morvex
