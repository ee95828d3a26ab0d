#pragma once

namespace morvex {

// Registers the running executable to start with the user's desktop session, afresh at every
// call: the entry "morvex" points at the executable's full path, whatever the file is called, and
// carries the type, names and icon of the launcher the package installs (res/morvex.desktop).
// A user's own choice to disable the entry is kept. Writes "RegSetValueExA  ok" to the debug
// channel when the entry was written, "RegOpenKeyEx Failed %d" when its folder cannot be made or
// opened and "RegSetValueExA Failed %d" when it cannot be written (the number is the system's
// error number); does nothing when the executable's path cannot be found.
void RegisterAutoStart();

} // namespace morvex
