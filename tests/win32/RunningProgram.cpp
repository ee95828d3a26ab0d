#include "RunningProgram.h"

#include "DebugOutputMonitor.h"
#include "WaitUntil.h"

#include <algorithm>

namespace morvex::testing {

RunningProgram::RunningProgram()
    // The monitor listens before the program can write its first line.
    : m_monitor(DebugOutputMonitor::Instance()),
      m_process(std::filesystem::absolute(MORVEX_PROGRAM), {}) {}

ProgramWindow RunningProgram::Window(std::string_view title) const {
    return FindProgramWindow(Id(), title);
}

ProgramWindow RunningProgram::WaitForWindow(std::string_view title) const {
    ProgramWindow window;
    WaitUntil([&] {
        window = Window(title);
        return window && window.Visible();
    });
    return window;
}

std::optional<int> RunningProgram::ExitCode(std::chrono::milliseconds limit) {
    return m_process.ExitCode(limit);
}

std::vector<std::string> RunningProgram::DebugLines() const {
    return m_monitor.Lines(Id());
}

bool RunningProgram::WaitForDebugLine(std::string_view line) const {
    return WaitUntil([&] {
        const std::vector<std::string> lines = DebugLines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    });
}

} // namespace morvex::testing
