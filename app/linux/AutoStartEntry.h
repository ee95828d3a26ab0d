#pragma once

#include <string>
#include <string_view>

namespace morvex {

// The text of the XDG autostart entry that runs `executable`: the type, names and icon of the
// launcher the package installs, the quoted path as Exec, then the lines of `existing` (the entry
// as it stood, or empty) by which the user turned it off, kept as found.
std::string AutoStartEntryText(std::string_view executable, std::string_view existing);

} // namespace morvex
