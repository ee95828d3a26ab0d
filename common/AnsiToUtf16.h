#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Widens text in the locale's narrow encoding to UTF-16, whole; a byte that starts no character
// of that encoding becomes U+FFFD.
std::u16string AnsiToUtf16(std::string_view text);

} // namespace morvex
