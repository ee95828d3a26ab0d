#pragma once

#include "daemon/ChangeNotice.h"

#include <atomic>
#include <chrono>
#include <optional>
#include <string>

namespace morvex::daemon {

// How an on_change program ended.
struct ProgramEnd {
    std::optional<int> code{};   // it exited with this status
    std::optional<int> signal{}; // it was ended by this signal
    bool timedOut = false;       // it ran past the limit and was ended
    std::string firstLine{};     // the first line of its output, made one clean line
    std::string error{};         // it could not be started: why
};

// Runs `program` (an absolute path; no shell, no arguments) for `notice`, in a process group of
// its own, and waits for its end. Its environment is this process's, less what systemd hands the
// daemon alone (NOTIFY_SOCKET, CREDENTIALS_DIRECTORY, LISTEN_*, WATCHDOG_*, JOURNAL_STREAM) and
// every MORVEX_* variable, plus MORVEX_HOSTNAME, MORVEX_ADDRESS, MORVEX_PREVIOUS_ADDRESS and
// MORVEX_TIME. Standard input is /dev/null; standard output and error are read as it runs, and
// only the first line is kept. At `limit`, or once `*cancel` holds, its group is sent SIGTERM,
// and SIGKILL 2 s later, or as soon as the program has ended, for what it started. It is always
// reaped before this returns.
ProgramEnd RunChangeProgram(const std::string& program, const ChangeNotice& notice,
                            std::chrono::milliseconds limit,
                            const std::atomic<bool>* cancel = nullptr);

} // namespace morvex::daemon
