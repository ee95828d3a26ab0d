#pragma once

#include <string>
#include <string_view>

namespace morvex::daemon {

// `text` (UTF-8, ill-formed parts read as U+FFFD) with every control character made a blank: the
// C0 ones and DEL, and the C1 ones (U+0080 to U+009F). What is left is one line that cannot move a
// terminal's cursor, start an escape sequence, or end a notification's field and start another.
std::string OneLine(std::string_view text);

} // namespace morvex::daemon
