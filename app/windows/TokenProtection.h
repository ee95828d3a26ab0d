#pragma once

#include <windows.h>

#include <string>
#include <string_view>
#include <vector>

namespace morvex {

// The token protected with the system's data protection (DPAPI) for the current user: only this
// user, on this computer, can get it back. False with the system's error number in `error`.
bool ProtectToken(std::string_view token, std::vector<BYTE>& blob, DWORD& error);
// The token back from its protected form; false, with `error` set, for a blob protected by
// another user or on another computer, or one that is no such blob at all.
bool UnprotectToken(const std::vector<BYTE>& blob, std::string& token, DWORD& error);

} // namespace morvex
