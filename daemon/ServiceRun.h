#pragma once

#include "daemon/DaemonLog.h"
#include "daemon/Settings.h"

#include <string>

namespace morvex::daemon {

// Blocks SIGTERM, SIGINT and SIGHUP for the calling thread and every thread made after, so that
// RunService takes them in turn. Call before any thread is made.
void BlockStopAndReloadSignals();

// Runs the worker until SIGTERM or SIGINT: the account query and updates at the service's
// interval, the hourly account query, SIGHUP reads the configuration at `path` again and restarts
// the worker with it (a bad one is logged and the running worker kept). Returns the exit code.
int RunService(Settings settings, const std::string& path, DaemonLog& log);

} // namespace morvex::daemon
