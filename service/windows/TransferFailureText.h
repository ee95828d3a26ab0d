#pragma once

#include <windows.h>

namespace morvex {

// The text the user sees for a WinHTTP or Winsock error code: the one libcurl gives for the same
// kind of failure, so that the status line reads the same on every system.
const char* TransferFailureText(DWORD error);

// libcurl's text for a body that ended before its declared length.
inline constexpr const char* kPartialReplyText = "Transferred a partial file";

} // namespace morvex
