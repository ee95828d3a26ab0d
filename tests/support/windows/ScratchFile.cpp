#include "ScratchFile.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <array>

namespace morvex::testing {

int OpenScratchFile() {
    std::array<char, MAX_PATH + 1> folder{};
    std::array<char, MAX_PATH + 1> name{};
    if (GetTempPathA(static_cast<DWORD>(folder.size()), folder.data()) == 0 ||
        GetTempFileNameA(folder.data(), "mvx", 0, name.data()) == 0) {
        return -1;
    }
    // Binary, so that what is written lands byte for byte; deleted when closed.
    return _open(name.data(), _O_RDWR | _O_BINARY | _O_TEMPORARY);
}

} // namespace morvex::testing
