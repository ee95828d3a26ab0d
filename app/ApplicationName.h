#pragma once

#include <string>
#include <string_view>

namespace morvex {

// The name used when the executable file cannot be found.
inline constexpr std::string_view kDefaultApplicationName = "morvex";

// The full path of the running program's executable file (on Linux with links resolved, on
// Windows as it was loaded); empty when the system cannot tell.
std::string ExecutablePath();

// The application name: the file name of the running executable ("morvex"; on Windows without its
// extension, so morvex.exe is "morvex"), taken once, at the first call, and kept for the life of
// the process. It names the settings (and on Linux the keyring entry) and captions the program's
// message boxes. Texts are UTF-8.
std::string ApplicationName();

} // namespace morvex
