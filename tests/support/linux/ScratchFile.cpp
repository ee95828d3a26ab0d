/*
 * Unlinks the file right after mkstemp, so it lives only through its descriptor.
 */
#include "ScratchFile.h"

#include <unistd.h>

#include <cstdlib>

namespace morvex::testing {

int OpenScratchFile() {
    char name[] = "/tmp/morvex-output-XXXXXX";
    const int fd = mkstemp(name);
    if (fd >= 0) {
        unlink(name);
    }
    return fd;
}

} // namespace morvex::testing
