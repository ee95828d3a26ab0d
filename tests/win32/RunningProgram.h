#pragma once

#include "DebugOutputMonitor.h"
#include "ProgramWindow.h"
#include "common/windows/UniqueHandle.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::testing {

// The main window's caption.
inline constexpr std::string_view kMainTitle = "morvex v2.0";

// The program as built (morvex.exe), started in the suite's Wine prefix and desktop as a user
// starts it, with no arguments and no pipes (what it says goes to the debugger's output); ended at
// the end of the object if it still runs.
class RunningProgram {
public:
    RunningProgram();
    ~RunningProgram();
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;

    // The window captioned `title` once the program shows it (at most 30 s); empty if it never
    // does.
    ProgramWindow WaitForWindow(std::string_view title = kMainTitle) const;
    // The window captioned `title` now, visible or not; empty when there is none.
    ProgramWindow Window(std::string_view title = kMainTitle) const;
    // The exit code once the program has ended, waiting at most `limit`; nothing while it runs.
    std::optional<int> ExitCode(std::chrono::milliseconds limit = std::chrono::seconds(30));
    bool Running() { return !ExitCode(std::chrono::milliseconds(0)); }
    // The lines the program wrote to the debugger's output (OutputDebugStringA), in order.
    std::vector<std::string> DebugLines() const;
    // Waits (at most 30 s) until the program has written `line` to the debugger's output.
    bool WaitForDebugLine(std::string_view line) const;
    DWORD Id() const { return GetProcessId(m_process.get()); }

private:
    DebugOutputMonitor& m_monitor;
    UniqueHandle m_process;
};

} // namespace morvex::testing
