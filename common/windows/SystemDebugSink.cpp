#include "common/SystemDebugSink.h"

#include <windows.h>

#include <string>

namespace morvex {
namespace {

// The narrow call: the line's bytes reach a debugger as they are, as the program has always
// written them.
class DebuggerOutputSink final : public DebugSink {
public:
    void Write(std::string_view line) override {
        const std::string text(line);
        OutputDebugStringA(text.c_str());
    }
};

} // namespace

DebugSink& SystemDebugSink() {
    static DebuggerOutputSink sink;
    return sink;
}

} // namespace morvex
