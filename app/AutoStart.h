#pragma once

namespace morvex {

// Registers the running executable to start with the user's session, afresh at every call, as
// "morvex" naming the executable's full path, whatever the file is called; does nothing when that
// path cannot be found. Writes "RegSetValueExA  ok" to the debug channel when the entry was
// written, "RegOpenKeyEx Failed %d" when its place cannot be made or opened and
// "RegSetValueExA Failed %d" when it cannot be written (the number is the system's error number).
//
// On Linux the entry is the XDG autostart entry morvex.desktop, carrying the type, names and icon
// of the launcher the package installs (res/morvex.desktop); a user's own choice to disable it is
// kept. On Windows it is the machine-wide Run value (HKEY_LOCAL_MACHINE, which only an
// administrator may write: the lines above tell of that one), the path in quotes; and the user's
// own Run value (HKEY_CURRENT_USER), the same command, for a copy the machine-wide one does not
// start. When the machine-wide value starts this executable the user's is removed instead, so
// that logon never starts two copies. A failure with the user's value writes "HKCU Run" and the
// call that failed, "Failed" and the error number.
void RegisterAutoStart();

} // namespace morvex
