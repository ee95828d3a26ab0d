#pragma once

namespace morvex {

// Formats one diagnostic line with printf rules (at most 4095 characters, longer output is cut)
// and writes it, with no line end added, to the current debug sink.
void DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace morvex
