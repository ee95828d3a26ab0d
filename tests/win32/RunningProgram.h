#pragma once

#include "ChildProcess.h"
#include "DebugOutputMonitor.h"
#include "ProgramWindow.h"

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::testing {

// The main window's caption.
inline constexpr std::string_view kMainTitle = "morvex v2.0";

// The program as built (morvex.exe), started in the suite's Wine prefix and desktop; ended at the
// end of the object if it still runs.
class RunningProgram {
public:
    RunningProgram();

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
    // What it wrote to standard error.
    std::string ErrorOutput() const { return m_process.ErrorSoFar(); }
    DWORD Id() const { return m_process.Id(); }
    void Kill() { m_process.Kill(); }

private:
    DebugOutputMonitor& m_monitor;
    ChildProcess m_process;
};

} // namespace morvex::testing
