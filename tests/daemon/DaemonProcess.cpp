/*
 * Starts morvexd as a child process, captures its output in files and reports how it ended. The
 * constructor builds the arguments and environment and spawns the child; Wait polls for the end
 * and stores it in m_end, on which Signal and the destructor rely. An empty m_end means the child
 * has not been reaped, so its process id still belongs to it and may be signalled. RunDaemon
 * combines these steps for a run that should end by itself.
 */
#include "DaemonProcess.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace morvex::testing {
namespace {

using Clock = std::chrono::steady_clock;

// Each name includes its "=", so only the exact variable matches. If the tests themselves run
// under systemd, its sockets and credentials would otherwise reach the child.
bool IsSystemdVariable(const std::string& entry) {
    for (const char* name : {"NOTIFY_SOCKET=", "CREDENTIALS_DIRECTORY=", "JOURNAL_STREAM=",
                             "LISTEN_FDS=", "LISTEN_PID=", "WATCHDOG_USEC="}) {
        if (entry.starts_with(name)) {
            return true;
        }
    }
    return false;
}

// waitpid is called without WUNTRACED or WCONTINUED, so it reports only ended children: one that
// did not exit was ended by a signal. Exit code 75 gives {75, nothing}, SIGTERM gives {nothing,
// SIGTERM}.
ProcessEnd EndOf(int status) {
    if (WIFEXITED(status)) {
        return {WEXITSTATUS(status), std::nullopt};
    }
    return {std::nullopt, WTERMSIG(status)};
}

} // namespace

// A file that is missing or empty gives an empty string. A file still being written gives what it
// holds so far.
std::string ReadWholeFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

DaemonProcess::DaemonProcess(const std::string& folder, const std::vector<std::string>& arguments,
                             const std::map<std::string, std::string>& extra,
                             const std::string& errorPath) {
    // The number is shared by all objects in this test process, so two runs in one folder, even at
    // the same time, do not truncate each other's files.
    static std::atomic<int> runs{0};
    const std::string stem = folder + "/morvexd-" + std::to_string(++runs);
    m_stdout = stem + ".out";
    m_stderr = errorPath.empty() ? stem + ".err" : errorPath;

    std::vector<std::string> argv{MORVEXD_PATH};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    std::vector<std::string> env;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!IsSystemdVariable(*entry)) {
            env.emplace_back(*entry);
        }
    }
    for (const auto& [name, value] : extra) {
        env.push_back(name + "=" + value);
    }
    // The pointers refer to the strings in argv and env, so both lists have to be complete before
    // this point: a later push_back could move the strings. posix_spawn needs a null pointer at
    // the end of each array.
    std::vector<char*> argvPointers;
    for (std::string& argument : argv) {
        argvPointers.push_back(argument.data());
    }
    argvPointers.push_back(nullptr);
    std::vector<char*> envPointers;
    for (std::string& entry : env) {
        envPointers.push_back(entry.data());
    }
    envPointers.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, m_stdout.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // O_TRUNC empties an existing file but keeps its inode, so a caller may name `errorPath` by
    // device and inode before the start, as JOURNAL_STREAM requires.
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, m_stderr.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child would otherwise inherit the calling thread's signal mask, and a blocked SIGTERM
    // would stay pending instead of reaching it. The mask takes effect only with the flag set
    // below.
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);
    // The error number is the return value, not errno. Both spawn objects are destroyed before it
    // is checked, so they are released on failure too.
    const int error = posix_spawn(&m_pid, argv[0].c_str(), &actions, &attributes,
                                  argvPointers.data(), envPointers.data());
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        throw std::runtime_error("cannot start " + argv[0] + ": " + std::strerror(error));
    }
}

DaemonProcess::~DaemonProcess() {
    // After a reaped end the process id may belong to another process and must not be signalled.
    // SIGKILL cannot be caught, so the wait below needs no limit.
    if (!m_end) {
        kill(m_pid, SIGKILL);
        int status = 0;
        waitpid(m_pid, &status, 0);
    }
}

void DaemonProcess::Signal(int signal) const {
    if (!m_end) {
        kill(m_pid, signal);
    }
}

// The end is stored because a child can be reaped only once; later calls return it at once. The
// child is checked before the clock, so even a limit of zero looks once.
std::optional<ProcessEnd> DaemonProcess::Wait(std::chrono::milliseconds limit) {
    const auto end = Clock::now() + limit;
    while (!m_end) {
        int status = 0;
        const pid_t ended = waitpid(m_pid, &status, WNOHANG);
        if (ended == m_pid) {
            m_end = EndOf(status);
            break;
        }
        if (Clock::now() > end) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return m_end;
}

std::string DaemonProcess::Output() const {
    return ReadWholeFile(m_stdout);
}

std::string DaemonProcess::ErrorOutput() const {
    return ReadWholeFile(m_stderr);
}

FinishedRun RunDaemon(const std::string& folder, const std::vector<std::string>& arguments,
                      const std::map<std::string, std::string>& extra,
                      std::chrono::milliseconds limit) {
    DaemonProcess process(folder, arguments, extra);
    const auto end = process.Wait(limit);
    if (!end) {
        // This marks the test as failed but does not leave the function, so the child is still
        // killed and its output returned. The end then has neither code nor signal and equals no
        // expected exit code.
        ADD_FAILURE() << "morvexd did not end within " << limit.count() << " ms";
        process.Signal(SIGKILL);
        process.Wait(std::chrono::seconds(10));
        return {{}, process.Output(), process.ErrorOutput()};
    }
    return {*end, process.Output(), process.ErrorOutput()};
}

} // namespace morvex::testing
