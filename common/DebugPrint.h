#pragma once

namespace morvex {

// Formats one diagnostic line with printf rules (at most 4095 characters, longer output is cut)
// and writes it, with no line end added, to the current debug sink.
// MORVEX_PRINTF_FORMAT comes from the build (common/CMakeLists.txt): the rules of the printf
// the program links.
void DebugPrint(const char* format, ...) __attribute__((format(MORVEX_PRINTF_FORMAT, 1, 2)));

} // namespace morvex
