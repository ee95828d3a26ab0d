#include "daemon/ChangeProgram.h"

#include "common/UniqueFd.h"
#include "daemon/OneLine.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace morvex::daemon {
namespace {

using Clock = std::chrono::steady_clock;

// The first line is cut to about this many bytes.
constexpr std::size_t kFirstLineBytes = 200;
// How often a wait looks at the cancel flag, which nothing can wake it for.
constexpr std::chrono::milliseconds kCancelLook(50);
// From SIGTERM to SIGKILL.
constexpr std::chrono::seconds kTermGrace(2);

class SpawnActions {
public:
    SpawnActions() { posix_spawn_file_actions_init(&m_actions); }
    ~SpawnActions() { posix_spawn_file_actions_destroy(&m_actions); }
    SpawnActions(const SpawnActions&) = delete;
    SpawnActions& operator=(const SpawnActions&) = delete;
    posix_spawn_file_actions_t* Get() { return &m_actions; }

private:
    posix_spawn_file_actions_t m_actions;
};

class SpawnAttributes {
public:
    SpawnAttributes() { posix_spawnattr_init(&m_attributes); }
    ~SpawnAttributes() { posix_spawnattr_destroy(&m_attributes); }
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;
    posix_spawnattr_t* Get() { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

bool StartsWith(std::string_view text, std::string_view start) {
    return text.substr(0, start.size()) == start;
}

// Whether the program is not given this NAME=value entry of our environment.
bool Withheld(std::string_view entry) {
    const std::string_view name = entry.substr(0, entry.find('='));
    return name == "NOTIFY_SOCKET" || name == "CREDENTIALS_DIRECTORY" || name == "JOURNAL_STREAM" ||
           StartsWith(name, "LISTEN_") || StartsWith(name, "WATCHDOG_") ||
           StartsWith(name, "MORVEX_");
}

std::vector<std::string> ProgramEnvironment(const ChangeNotice& notice) {
    std::vector<std::string> entries;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
        if (!Withheld(*entry)) {
            entries.emplace_back(*entry);
        }
    }
    entries.push_back("MORVEX_HOSTNAME=" + notice.hostname);
    entries.push_back("MORVEX_ADDRESS=" + notice.address);
    entries.push_back("MORVEX_PREVIOUS_ADDRESS=" + notice.previous);
    entries.push_back("MORVEX_TIME=" + NoticeTime(notice.time));
    return entries;
}

// The output's first line, from what was kept of its start, cut on a character's boundary.
std::string FirstLine(std::string start) {
    start = start.substr(0, start.find('\n'));
    if (!start.empty() && start.back() == '\r') {
        start.pop_back();
    }
    if (start.size() > kFirstLineBytes) {
        std::size_t cut = kFirstLineBytes;
        while (cut > 0 && (static_cast<unsigned char>(start[cut]) & 0xC0) == 0x80) {
            --cut;
        }
        start.resize(cut);
    }
    return OneLine(start);
}

// Reads what is there, up to a bound so that a program that never stops writing cannot hold the
// wait; keeps the output's start until its first line is whole, drops the rest. False at the end
// of the output.
bool ReadOutput(int fd, std::string& start) {
    std::array<char, 65536> buffer;
    for (int reads = 0; reads < 16; ++reads) {
        const ssize_t got = read(fd, buffer.data(), buffer.size());
        if (got > 0) {
            if (start.find('\n') == std::string::npos && start.size() <= kFirstLineBytes) {
                start.append(buffer.data(), static_cast<std::size_t>(got));
            }
            continue;
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return got < 0 && errno == EAGAIN;
    }
    return true;
}

std::string SpawnError(int error) {
    return std::strerror(error);
}

} // namespace

ProgramEnd RunChangeProgram(const std::string& program, const ChangeNotice& notice,
                            std::chrono::milliseconds limit, const std::atomic<bool>* cancel) {
    if (program.empty() || program.front() != '/') {
        return {.error = "not an absolute path"};
    }
    const UniqueFd input(open("/dev/null", O_RDONLY | O_CLOEXEC));
    if (!input) {
        return {.error = "/dev/null: " + SpawnError(errno)};
    }
    std::array<int, 2> ends{};
    if (pipe2(ends.data(), O_CLOEXEC) != 0) {
        return {.error = "no pipe for its output: " + SpawnError(errno)};
    }
    UniqueFd output(ends[0]);
    UniqueFd outputWrite(ends[1]);

    SpawnActions actions;
    posix_spawn_file_actions_adddup2(actions.Get(), input.Get(), STDIN_FILENO);
    posix_spawn_file_actions_adddup2(actions.Get(), outputWrite.Get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(actions.Get(), outputWrite.Get(), STDERR_FILENO);
    // A group of its own, so that the end reaches whatever it starts; no signal blocked or
    // ignored, whatever the daemon's threads block for their own reading of signals.
    SpawnAttributes attributes;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setflags(attributes.Get(), POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK |
                                                   POSIX_SPAWN_SETSIGDEF);
    posix_spawnattr_setpgroup(attributes.Get(), 0);
    posix_spawnattr_setsigmask(attributes.Get(), &none);
    posix_spawnattr_setsigdefault(attributes.Get(), &all);

    std::vector<std::string> environment = ProgramEnvironment(notice);
    std::vector<char*> envp;
    for (std::string& entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string path = program;
    std::array<char*, 2> argv = {path.data(), nullptr};

    pid_t child = -1;
    const int spawned = posix_spawn(&child, path.c_str(), actions.Get(), attributes.Get(),
                                    argv.data(), envp.data());
    outputWrite.Reset();
    if (spawned != 0) {
        return {.error = SpawnError(spawned)};
    }
    fcntl(output.Get(), F_SETFL, fcntl(output.Get(), F_GETFL) | O_NONBLOCK);

    ProgramEnd end;
    std::string start;
    const Clock::time_point deadline = Clock::now() + limit;
    std::optional<Clock::time_point> termSent;
    bool killSent = false;
    int status = 0;
    for (;;) {
        // Looked at without reaping: until it is reaped its number, and so its group's, cannot
        // be another's.
        siginfo_t ended{};
        if (waitid(P_PID, static_cast<id_t>(child), &ended, WEXITED | WNOHANG | WNOWAIT) != 0) {
            if (errno == EINTR) {
                continue;
            }
            // Only if something else took its end (SIGCHLD ignored): it is gone either way.
            return {.error = "its end could not be waited for: " + SpawnError(errno)};
        }
        if (ended.si_pid == child) {
            // Ended for its time or the daemon's stop: what it started and that ignored SIGTERM
            // goes with it.
            if (termSent && !killSent) {
                kill(-child, SIGKILL);
            }
            while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        const Clock::time_point now = Clock::now();
        const bool cancelled = cancel != nullptr && cancel->load();
        if (!termSent && (now >= deadline || cancelled)) {
            end.timedOut = !cancelled;
            kill(-child, SIGTERM);
            termSent = now;
        } else if (termSent && !killSent && now >= *termSent + kTermGrace) {
            kill(-child, SIGKILL);
            killSent = true;
        }
        // Wait for output or the next thing to do: the child's end has no descriptor to wait on.
        std::chrono::milliseconds wait = kCancelLook;
        const Clock::time_point next = termSent ? *termSent + kTermGrace : deadline;
        if (!killSent && next > now) {
            wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(next - now));
        }
        if (output) {
            pollfd ready{.fd = output.Get(), .events = POLLIN, .revents = 0};
            if (poll(&ready, 1, static_cast<int>(wait.count())) > 0 &&
                !ReadOutput(output.Get(), start)) {
                output.Reset();
            }
        } else {
            poll(nullptr, 0, static_cast<int>(wait.count()));
        }
    }
    // What it wrote just before its end. Whatever it left running in the background with the
    // pipe open is not waited for.
    if (output) {
        ReadOutput(output.Get(), start);
    }
    if (WIFEXITED(status)) {
        end.code = WEXITSTATUS(status);
    } else if (WIFSIGNALED(status)) {
        end.signal = WTERMSIG(status);
    }
    end.firstLine = FirstLine(std::move(start));
    return end;
}

} // namespace morvex::daemon
