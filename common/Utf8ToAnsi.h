#pragma once

#include <string>
#include <string_view>

namespace morvex {

// Converts UTF-8 text (up to its first NUL) to the narrow encoding of the current locale.
// Characters the encoding cannot hold become "?"; ill-formed UTF-8 is read as U+FFFD first.
// An empty input, or one the conversion rejects, gives an empty string.
std::string Utf8ToAnsi(std::string_view utf8);

// The same conversion to a named encoding ("GBK", "ISO-8859-1", "UTF-8", ...).
std::string Utf8ToEncoding(std::string_view utf8, const char* encoding);

} // namespace morvex
