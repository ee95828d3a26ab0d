#include "app/ProcessEnd.h"

#include <windows.h>

#include <cstdio>

namespace morvex {

void EndProcessNow(int exitCode) {
    std::fflush(nullptr);
    // Ends every thread and the process; the C runtime's exit handlers and static destructors do
    // not run.
    ExitProcess(static_cast<UINT>(exitCode));
}

} // namespace morvex
