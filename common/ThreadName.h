#pragma once

#include <string_view>

namespace morvex {

// Names the calling thread, as debuggers and process viewers show it. Linux keeps at most 15
// characters of it.
void NameThisThread(std::string_view name);

} // namespace morvex
