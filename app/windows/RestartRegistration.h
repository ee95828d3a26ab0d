#pragma once

namespace morvex {

// Registers the running program with the system's restart manager: after an update of Windows, or
// a crash or hang once it has run for a minute, Windows starts it again, with no arguments. True
// when Windows took the registration. Windows only: Linux has no such manager.
bool RegisterForRestart();

} // namespace morvex
