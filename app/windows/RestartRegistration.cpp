#include "app/windows/RestartRegistration.h"

#include <windows.h>

namespace morvex {

bool RegisterForRestart() {
    // No command line and no flags: restarted in every case Windows restarts programs.
    return SUCCEEDED(RegisterApplicationRestart(nullptr, 0));
}

} // namespace morvex
