#pragma once

#include "daemon/DaemonLog.h"
#include "daemon/Settings.h"

namespace morvex::daemon {

// --once: one account query and one address update of each target, each outcome's status line on
// standard output (after the target's label when there are several), then the addresses, level
// and expiry the service gave; each outcome kept in the state, as the service keeps it, and what
// the state has to say on `log`. Returns the worst outcome's exit code: 0 updated, 1 refused,
// EX_TEMPFAIL an HTTP error status, EX_UNAVAILABLE no host answered, EX_PROTOCOL the answer could
// not be read.
int RunOnce(const Settings& settings, DaemonLog& log);

} // namespace morvex::daemon
