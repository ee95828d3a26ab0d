#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Widens text in the program's narrow encoding (the locale's on Linux, UTF-8 on Windows, whatever
// the system's ANSI code page) to UTF-16, whole; a byte that starts no character of that encoding
// becomes U+FFFD.
std::u16string AnsiToUtf16(std::string_view text);

} // namespace morvex
