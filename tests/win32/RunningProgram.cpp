/*
 * Starts the built program as a separate process and observes it from outside. Its process id ties
 * the lookups together: windows are found by id and caption, and debug lines are taken from the
 * shared monitor by the same id. The process handle is kept after the start, so the id and exit
 * code can still be read once the program has ended.
 */
#include "RunningProgram.h"

#include "DebugOutputMonitor.h"
#include "WaitUntil.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace morvex::testing {

RunningProgram::RunningProgram()
    // The monitor listens before the program can write its first line.
    : m_monitor(DebugOutputMonitor::Instance()) {
    const std::wstring program = std::filesystem::absolute(MORVEX_PROGRAM).wstring();
    // Quoted so that a path with spaces stays one argument; CreateProcessW may write into this
    // buffer, so it cannot be a constant.
    std::wstring commandLine = L"\"" + program + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(program.c_str(), commandLine.data(), nullptr, nullptr, FALSE, 0, nullptr,
                        nullptr, &startup, &started)) {
        throw std::runtime_error("cannot start the program: " + std::to_string(GetLastError()));
    }
    CloseHandle(started.hThread);
    m_process.reset(started.hProcess);
}

RunningProgram::~RunningProgram() {
    if (Running()) {
        TerminateProcess(m_process.get(), 1);
        // TerminateProcess returns before the process is gone, hence the wait.
        WaitForSingleObject(m_process.get(), 30'000);
    }
}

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
    DWORD code = 0;
    // A limit of zero makes this a poll; a failed wait also gives nothing.
    if (WaitForSingleObject(m_process.get(), static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0 ||
        !GetExitCodeProcess(m_process.get(), &code)) {
        return std::nullopt;
    }
    return static_cast<int>(code);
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
