/*
 * Sets TZ and has the C runtime reread it, then restores the earlier state.
 */
#include "ScopedTimeZone.h"

#include <cstdlib>
#include <ctime>

namespace morvex::testing {

ScopedTimeZone::ScopedTimeZone(const char* zone) {
    if (const char* current = std::getenv("TZ")) {
        // Copied because _putenv_s may invalidate the pointer from getenv.
        m_previous = current;
    }
    _putenv_s("TZ", zone);
    _tzset();
}

ScopedTimeZone::~ScopedTimeZone() {
    // An empty value removes the variable.
    _putenv_s("TZ", m_previous ? m_previous->c_str() : "");
    _tzset();
}

} // namespace morvex::testing
