#pragma once

#include <windows.h>

#include <string>

namespace morvex {

// The system's own words for an error number, for a message to the user, with the number:
// "Access is denied (error 5)". Just "error N" when the system has no words for it.
std::string SystemErrorText(DWORD error);

} // namespace morvex
