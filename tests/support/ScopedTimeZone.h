#pragma once

#include <optional>
#include <string>

namespace morvex::testing {

// Runs the process in the POSIX time zone `zone` (for example "CST-8", which the C runtime on
// Windows reads the same way) until the object ends.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone);
    ~ScopedTimeZone();
    ScopedTimeZone(const ScopedTimeZone&) = delete;
    ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

private:
    std::optional<std::string> m_previous;
};

} // namespace morvex::testing
