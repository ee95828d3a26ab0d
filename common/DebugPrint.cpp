#include "common/DebugPrint.h"

#include "common/DebugSink.h"

#include <array>
#include <cstdarg>
#include <cstdio>
#include <string_view>

namespace morvex {

void DebugPrint(const char* format, ...) {
    std::array<char, 4096> buffer{};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer.data(), buffer.size(), format, args);
    va_end(args);
    // A "%s" argument may carry a NUL of its own; the line ends there, as a C string does.
    CurrentDebugSink().Write(std::string_view(buffer.data()));
}

} // namespace morvex
