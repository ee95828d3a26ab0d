#pragma once

#include <sys/types.h>

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace morvex::testing {

// How a process ended: its exit code, or the signal that ended it.
struct ProcessEnd {
    std::optional<int> code;
    std::optional<int> signal;
};

// The real morvexd run as a child process, its standard output and error in files of the test's
// folder (standard error in `errorPath` when given). The child gets this process's environment
// less the systemd variables, plus `extra`. A child still running when the object ends is killed
// and reaped.
class DaemonProcess {
public:
    DaemonProcess(const std::string& folder, const std::vector<std::string>& arguments,
                  const std::map<std::string, std::string>& extra = {},
                  const std::string& errorPath = {});
    ~DaemonProcess();
    DaemonProcess(const DaemonProcess&) = delete;
    DaemonProcess& operator=(const DaemonProcess&) = delete;

    pid_t Pid() const { return m_pid; }
    void Signal(int signal) const;
    // Waits at most `limit` for the end; nothing when it still runs then.
    std::optional<ProcessEnd> Wait(std::chrono::milliseconds limit);
    std::string Output() const;      // standard output so far
    std::string ErrorOutput() const; // standard error so far
    const std::string& OutputPath() const { return m_stdout; }
    const std::string& ErrorPath() const { return m_stderr; }

private:
    pid_t m_pid = -1;
    std::optional<ProcessEnd> m_end;
    std::string m_stdout;
    std::string m_stderr;
};

// Runs morvexd to its end (at most `limit`) and returns how it ended; fails the test on time-out.
struct FinishedRun {
    ProcessEnd end;
    std::string output;
    std::string errors;
};
FinishedRun RunDaemon(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& extra = {},
                      std::chrono::milliseconds limit = std::chrono::seconds(60));

std::string ReadWholeFile(const std::string& path);

} // namespace morvex::testing
