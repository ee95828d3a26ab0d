/*
 * Flushes all open stdio output streams, because _exit flushes none.
 */
#include "app/ProcessEnd.h"

#include <unistd.h>

#include <cstdio>

namespace morvex {

void EndProcessNow(int exitCode) {
    std::fflush(nullptr);
    _exit(exitCode);
}

} // namespace morvex
