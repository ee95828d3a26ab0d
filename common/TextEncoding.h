#pragma once

#include <string>
#include <string_view>

namespace morvex {

// The name of the narrow encoding the program's texts are kept in: the locale's (nl_langinfo) on
// Linux, UTF-8 on Windows, whatever the system's ANSI code page (see common/windows/).
std::string AnsiEncodingName();

// Converts well-formed UTF-8 to `encoding`, "?" for each character it cannot hold. Empty when
// the encoding is unknown or the conversion fails.
std::string EncodeUtf8(std::string_view wellFormed, const char* encoding);

} // namespace morvex
