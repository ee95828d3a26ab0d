#pragma once

#include "daemon/CommandLine.h"
#include "daemon/DaemonLog.h"
#include "daemon/Settings.h"

#include <string>

namespace morvex::daemon {

// Runs a worker per host name (and family) until SIGTERM or SIGINT: the account query and updates
// at the service's interval, the hourly account query, SIGHUP reads the configuration named by
// `options` again and restarts the workers with it (a bad one is logged and the running workers
// kept). The next update is
// brought forward on SIGUSR1, when an address or the default route comes or goes (rtnetlink) and
// when the machine wakes from sleep (logind's PrepareForSleep on the system bus); without netlink
// or the bus it says so once and keeps the service's interval. Returns the exit code.
// Takes the four signals in turn: call it from the main thread before any other thread is made.
// Other modes leave them as they are, so that Ctrl-C and SIGTERM end them at once.
int RunService(Settings settings, const Options& options, DaemonLog& log);

} // namespace morvex::daemon
