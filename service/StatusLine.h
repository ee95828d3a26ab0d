#pragma once

#include <ctime>
#include <string>
#include <string_view>

namespace morvex {

// The status line for `text` at `now`: local time as "%Y-%m-%d %H:%M:%S", two blanks, the text.
// A time that cannot be put in local terms gives no timestamp, so the line starts with the blanks.
std::string FormatStatusLine(std::time_t now, std::string_view text);

} // namespace morvex
