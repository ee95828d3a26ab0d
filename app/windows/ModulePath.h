#pragma once

#include <string>

namespace morvex {

// The full path of the running program's executable file, as Windows loaded it; empty when the
// system cannot tell.
std::wstring ModulePath();

} // namespace morvex
