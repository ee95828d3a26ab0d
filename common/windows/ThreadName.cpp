#include "common/ThreadName.h"

#include <windows.h>

#include <string>

// Windows 10 1607 and later; mingw-w64 10's headers lack the declaration, its kernel32 import
// library has the function.
extern "C" HRESULT WINAPI SetThreadDescription(HANDLE thread, PCWSTR description);

namespace morvex {

void NameThisThread(std::string_view name) {
    // Thread names are ASCII; each byte widens to its own code unit.
    const std::wstring wide(name.begin(), name.end());
    SetThreadDescription(GetCurrentThread(), wide.c_str());
}

} // namespace morvex
