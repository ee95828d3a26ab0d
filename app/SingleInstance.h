#pragma once

namespace morvex {

// The single-instance rule. True when this process is the first running copy of the program for
// this user and now holds the instance lock, which it keeps until it ends (the system releases it
// however the process ends). False when another copy holds it, or when the lock cannot be made;
// the latter also writes "CreateMutex failed: " with the error number and a line end to standard
// error. The lock does not depend on the executable's name.
//
// On Windows the lock is the named mutex "morvex" of the user's session, made owned. On Linux it
// is the file morvex.lock in a folder only this user may use (owned by the user, mode 0700), since
// anyone who can write in the folder could hold the lock and keep the program from starting: the
// folder named by $XDG_RUNTIME_DIR when it is such a folder, else /run/user/<uid> when that is
// one, else /tmp/morvex-<uid>, made so.
bool IsFirstInstance();

} // namespace morvex
