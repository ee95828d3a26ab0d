/*
 * Sets TZ and has the C runtime reread it, then restores the earlier state.
 */
#include "ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace morvex::testing {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* current = std::getenv("TZ")) {
        // Copied because setenv may change the text getenv points to.
        m_previous = current;
    }
    setenv("TZ", zone, 1);
    tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    if (m_previous) {
        setenv("TZ", m_previous->c_str(), 1);
    } else {
        unsetenv("TZ");
    }
    tzset();
}

} // namespace morvex::testing
