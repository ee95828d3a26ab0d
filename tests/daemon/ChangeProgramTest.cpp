#include "daemon/ChangeProgram.h"

#include "TemporaryFolder.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace morvex::daemon {
namespace {

using namespace std::chrono_literals;

const ChangeNotice kNotice{"home.example.net", "203.0.113.7", "", 1799146800};
// Long enough for a loaded machine: only a fault reaches it.
constexpr std::chrono::milliseconds kGenerous = 60s;

class ChangeProgram : public ::testing::Test {
protected:
    // A script in the test's folder, made executable.
    std::string Script(const std::string& name, const std::string& body, mode_t mode = 0755) {
        const std::string path = Path(name);
        std::ofstream(path) << "#!/bin/sh\n" << body;
        chmod(path.c_str(), mode);
        return path;
    }
    std::string Path(const std::string& name) const { return (m_folder.Path() / name).string(); }
    std::string Read(const std::string& name) const {
        std::ifstream file(Path(name));
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }
    // The process whose number the script wrote to `name`.
    pid_t WrittenPid(const std::string& name) const { return std::stoi(Read(name)); }

private:
    testing::TemporaryFolder m_folder;
};

// Whether `pid` is a process at all, a zombie included: none once it was reaped.
bool Exists(pid_t pid) {
    return kill(pid, 0) == 0 || errno != ESRCH;
}

class ScopedEnvironment {
public:
    explicit ScopedEnvironment(std::map<std::string, std::string> variables)
        : m_variables(std::move(variables)) {
        for (const auto& [name, value] : m_variables) {
            setenv(name.c_str(), value.c_str(), 1);
        }
    }
    ~ScopedEnvironment() {
        for (const auto& [name, value] : m_variables) {
            unsetenv(name.c_str());
        }
    }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::map<std::string, std::string> m_variables;
};

// The four variables of the notice, and nothing that systemd hands the daemon alone or that
// names the daemon's own settings (a token's file among them).
TEST_F(ChangeProgram, EnvironmentHasTheNoticeAndNothingOfTheDaemonsOwn) {
    const ScopedEnvironment environment({{"NOTIFY_SOCKET", "/run/systemd/notify"},
                                         {"CREDENTIALS_DIRECTORY", "/run/credentials/morvexd"},
                                         {"JOURNAL_STREAM", "8:12345"},
                                         {"LISTEN_FDS", "1"},
                                         {"LISTEN_PID", "1"},
                                         {"WATCHDOG_USEC", "1000000"},
                                         {"MORVEX_TOKEN_FILE", "/etc/morvex/token"},
                                         {"MORVEX_ADDRESS", "stale"},
                                         {"KEPT_FOR_THE_PROGRAM", "yes"}});
    const std::string program = Script("env.sh", "env > '" + Path("env") + "'\n");
    const ProgramEnd end = RunChangeProgram(program, kNotice, kGenerous);
    ASSERT_EQ(end.error, "");
    EXPECT_EQ(end.code, 0);

    std::map<std::string, std::string> seen;
    std::istringstream lines(Read("env"));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos) {
            seen[line.substr(0, equals)] = line.substr(equals + 1);
        }
    }
    EXPECT_EQ(seen["MORVEX_HOSTNAME"], "home.example.net");
    EXPECT_EQ(seen["MORVEX_ADDRESS"], "203.0.113.7");
    EXPECT_TRUE(seen.contains("MORVEX_PREVIOUS_ADDRESS"));
    EXPECT_EQ(seen["MORVEX_PREVIOUS_ADDRESS"], "");
    EXPECT_EQ(seen["MORVEX_TIME"], NoticeTime(kNotice.time));
    EXPECT_EQ(seen["KEPT_FOR_THE_PROGRAM"], "yes");
    for (const char* withheld :
         {"NOTIFY_SOCKET", "CREDENTIALS_DIRECTORY", "JOURNAL_STREAM", "LISTEN_FDS", "LISTEN_PID",
          "WATCHDOG_USEC", "MORVEX_TOKEN_FILE"}) {
        EXPECT_FALSE(seen.contains(withheld)) << withheld;
    }
}

// Standard output and error in one, the first line kept as one clean line of about 200 bytes.
TEST_F(ChangeProgram, ExitStatusAndFirstLine) {
    struct Case {
        const char* name;
        std::string body;
        int code;
        std::string firstLine;
    };
    const std::string longLine(151, 'x');
    std::string accents;
    for (int i = 0; i < 24; ++i) {
        accents += "\u00e9";
    }
    const Case cases[] = {
        {"first of two lines", "echo first; echo second\n", 0, "first"},
        {"from standard error, with a status", "echo oops >&2; exit 3\n", 3, "oops"},
        {"no output", "exit 0\n", 0, ""},
        {"a CRLF line", "printf 'done\\r\\nmore\\r\\n'\n", 0, "done"},
        {"control characters blanked", "printf 'a\\tb\\033[31mred\\n'\n", 0, "a b [31mred"},
        {"a long line cut on a character's boundary, not mid-way",
         "printf '" + longLine + "'; i=0; while [ $i -lt 100 ]; do printf 'é'; i=$((i+1)); done\n",
         0, longLine + accents},
        {"stdin is empty", "read line; echo \"read ${line:-nothing} $?\"\n", 0, "read nothing 1"},
        {"no arguments", "echo \"$# args\"\n", 0, "0 args"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramEnd end = RunChangeProgram(Script("p.sh", c.body), kNotice, kGenerous);
        EXPECT_EQ(end.error, "");
        EXPECT_EQ(end.code, c.code);
        EXPECT_FALSE(end.timedOut);
        EXPECT_EQ(end.firstLine, c.firstLine);
    }
}

// The program's standard output and error are the one pipe, and no other of its descriptors is an
// end of that pipe: a leaked end would keep the pipe open past the program's own end, and go on
// into whatever it starts. (Descriptors the test's own parent left open are not the run's.)
TEST_F(ChangeProgram, OnlyItsStandardDescriptorsHoldThePipe) {
    // Read through a command substitution: a redirection would make the shell move its own.
    const std::string program = Script(
        "fds.sh", "listing=$(ls -l /proc/$$/fd)\necho \"$listing\" > '" + Path("fds") + "'\n");
    const ProgramEnd end = RunChangeProgram(program, kNotice, kGenerous);
    ASSERT_EQ(end.code, 0) << end.error;
    std::map<int, std::string> open;
    std::istringstream listing(Read("fds"));
    for (std::string line; std::getline(listing, line);) {
        const std::size_t arrow = line.find(" -> ");
        if (arrow == std::string::npos) {
            continue;
        }
        const std::size_t number = line.rfind(' ', arrow - 1) + 1;
        open[std::stoi(line.substr(number, arrow - number))] = line.substr(arrow + 4);
    }
    EXPECT_EQ(open[0], "/dev/null");
    EXPECT_TRUE(open[1].starts_with("pipe:")) << open[1];
    EXPECT_EQ(open[2], open[1]);
    for (const auto& [fd, target] : open) {
        if (fd > 2) {
            EXPECT_NE(target, open[1]) << fd;
        }
    }
}

// Megabytes of output, read and dropped as it comes: the program never waits on a full pipe.
TEST_F(ChangeProgram, ChattyProgramRunsToItsEnd) {
    const ProgramEnd end = RunChangeProgram(
        Script("chatty.sh", "echo first\nhead -c 8000000 /dev/zero\nhead -c 4000000 /dev/zero >&2\n"
                            "exit 7\n"),
        kNotice, kGenerous);
    EXPECT_FALSE(end.timedOut);
    EXPECT_EQ(end.code, 7);
    EXPECT_EQ(end.firstLine, "first");
}

// Past the limit the program is ended, its end says so, and it is reaped.
TEST_F(ChangeProgram, PastTheLimitItIsEndedAndReaped) {
    const std::string program = Script(
        "slow.sh", "cd '" + Path("") + "'\necho $$ > pid.new\nmv pid.new pid\nexec sleep 600\n");
    const ProgramEnd end = RunChangeProgram(program, kNotice, 300ms);
    EXPECT_TRUE(end.timedOut);
    EXPECT_EQ(end.code, std::nullopt);
    EXPECT_EQ(end.signal, SIGTERM);
    // On a busy machine the limit may come before the script has said who it is.
    if (std::filesystem::exists(Path("pid"))) {
        EXPECT_FALSE(Exists(WrittenPid("pid")));
    }
}

// The daemon stopping ends a program at once, whatever its limit: SIGTERM to its group, then
// SIGKILL for one that ignores it, and for what it started that outlives it; it is reaped either
// way.
TEST_F(ChangeProgram, CancelEndsItsGroup) {
    struct Case {
        const char* name;
        std::string start;      // the program's first lines
        std::string background; // what it leaves running
        int signal;
    };
    const Case cases[] = {
        {"ends on SIGTERM", "", "sleep 600 &", SIGTERM},
        {"ignores SIGTERM", "trap '' TERM\n", "sleep 600 &", SIGKILL},
        {"ends on SIGTERM, what it started ignores it", "", "(trap '' TERM; exec sleep 600) &",
         SIGTERM},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(Path("pid"));
        const std::string program =
            Script("long.sh", "cd '" + Path("") + "'\n" + c.start + c.background +
                                  "\necho $! > child\necho $$ > pid.new\nmv pid.new pid\n"
                                  "while :; do wait; done\n");
        std::atomic<bool> cancel = false;
        std::thread stopper([&] {
            testing::WaitUntil([&] { return std::filesystem::exists(Path("pid")); });
            cancel = true;
        });
        const ProgramEnd end = RunChangeProgram(program, kNotice, std::chrono::hours(1), &cancel);
        stopper.join();
        EXPECT_FALSE(end.timedOut);
        EXPECT_EQ(end.signal, c.signal);
        ASSERT_TRUE(std::filesystem::exists(Path("pid")));
        EXPECT_FALSE(Exists(WrittenPid("pid")));
        // What it started was ended too; init reaps it.
        const pid_t child = WrittenPid("child");
        EXPECT_TRUE(testing::WaitUntil([child] { return !Exists(child); }));
    }
}

// What cannot be started says why, and nothing is run.
TEST_F(ChangeProgram, NotStartedSaysWhy) {
    struct Case {
        const char* name;
        std::string program;
        std::string error;
    };
    const Case cases[] = {
        {"missing", Path("missing.sh"), "No such file or directory"},
        {"not executable", Script("plain.sh", "exit 0\n", 0644), "Permission denied"},
        {"a folder", Path(""), "Permission denied"},
        {"a relative path", "plain.sh", "not an absolute path"},
        {"empty", "", "not an absolute path"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ProgramEnd end = RunChangeProgram(c.program, kNotice, kGenerous);
        EXPECT_EQ(end.error, c.error);
        EXPECT_EQ(end.code, std::nullopt);
        EXPECT_EQ(end.signal, std::nullopt);
    }
}

} // namespace
} // namespace morvex::daemon
