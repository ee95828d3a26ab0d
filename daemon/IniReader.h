#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace morvex::daemon {

// The longest line an INI text may have, without its line end: far beyond any host name (253
// characters) or path, and refused with its number rather than read in part.
inline constexpr std::size_t kLongestIniLine = 4096;

// A line of an INI text that could not be taken: its number (from 1) and why.
struct IniFailure {
    int line = 0;
    std::string what;
};

// Takes one `key = value` of the section it stands in; a text says why it is refused.
using IniValueHandler = std::function<std::optional<std::string>(
    std::string_view section, std::string_view key, std::string_view value)>;

// Reads an INI text line by line and hands each value to `onValue`, stopping at the first line
// that is not a [section], a `key = value` (or `key: value`) line, a comment or blank, that is
// longer than kLongestIniLine, or that `onValue` refuses. A leading UTF-8 byte order mark and a
// carriage return before each line end are dropped. Blanks around names and values are not part
// of them, so an indented line reads as if it were not. A line whose first character is `;` or
// `#` is a comment; within a line only `;` after a blank starts one, so `#` there is part of the
// value. No value continues on the next line.
std::optional<IniFailure> ReadIni(std::string_view text, const IniValueHandler& onValue);

} // namespace morvex::daemon
