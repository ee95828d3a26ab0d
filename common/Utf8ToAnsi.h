#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Converts UTF-8 text (up to its first NUL) to the program's narrow encoding: the current
// locale's on Linux, UTF-8 on Windows (the wide calls take it from there, whatever the system's
// ANSI code page).
// Characters the encoding cannot hold become "?"; ill-formed UTF-8 is read as U+FFFD first.
// An empty input, or one the conversion rejects, gives an empty string.
std::string Utf8ToAnsi(std::string_view utf8);

// The same conversion to a named encoding ("GBK", "ISO-8859-1", "UTF-8", ...; on Windows also
// "CP<number>" for any code page it has).
std::string Utf8ToEncoding(std::string_view utf8, const char* encoding);

} // namespace morvex
