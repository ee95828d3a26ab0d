#pragma once

#include <string_view>

namespace morvex {

// What the settings file's `token` entry holds when the token itself is kept in the desktop
// keyring.
inline constexpr std::string_view kProtectedTokenMarker = "(kept in the desktop keyring)";

} // namespace morvex
