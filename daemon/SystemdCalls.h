#pragma once

#include <sys/uio.h>

namespace morvex::daemon {

// libsystemd's calls, the library loaded the first time one is made: a run that makes none
// (--once, --check, a run from a terminal) loads neither it nor the libraries it brings. Each
// returns what libsystemd's does, or -ENOSYS when the library or the call is missing.

// sd_notify(0, state): 0 outside systemd, negative on failure or when libsystemd is missing.
int NotifyServiceManager(const char* state);
// sd_journal_sendv: negative when the journal did not take the entry or libsystemd is missing.
int SendToJournal(const iovec* fields, int count);

} // namespace morvex::daemon
