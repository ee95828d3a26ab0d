/*
 * Writes a time as local date and clock time with its UTC offset, or in UTC when that fails, or as
 * nothing when both fail.
 */
#include "daemon/ChangeNotice.h"

#include "common/LocalTime.h"

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>

namespace morvex::daemon {

std::string NoticeTime(std::time_t time) {
    std::array<char, 40> text{};
    if (const std::optional<std::tm> local = LocalTime(time)) {
        const std::size_t length =
            std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &*local);
        // Minutes east of UTC: -12600 seconds give -210, printed as "-03:30" from the sign and the
        // absolute value.
        const long offset = local->tm_gmtoff / 60;
        const long minutes = std::labs(offset);
        std::snprintf(text.data() + length, text.size() - length, "%c%02ld:%02ld",
                      offset < 0 ? '-' : '+', minutes / 60, minutes % 60);
        return text.data();
    }
    std::tm utc{};
    if (gmtime_r(&time, &utc) == nullptr) {
        return {};
    }
    std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text.data();
}

} // namespace morvex::daemon
