#pragma once

#include "daemon/Settings.h"

namespace morvex::daemon {

// --once: one account query and one address update, each outcome's status line on standard
// output, then the address, level and expiry the service gave. Returns the exit code: 0 updated,
// 1 refused, EX_UNAVAILABLE no host answered, EX_PROTOCOL the answer could not be read.
int RunOnce(const Settings& settings);

} // namespace morvex::daemon
