#pragma once

#include <sys/uio.h>

namespace morvex::daemon {

// libsystemd's two calls, the library loaded the first time one is made: a run that makes neither
// (--once, --check, a run from a terminal) loads neither it nor the libraries it brings.

// sd_notify(0, state): 0 outside systemd, negative on failure or when libsystemd is missing.
int NotifyServiceManager(const char* state);
// sd_journal_sendv: negative when the journal did not take the entry or libsystemd is missing.
int SendToJournal(const iovec* fields, int count);

} // namespace morvex::daemon
