// The morvex-standin program as a user or a benchmark script runs it.
#include "TemporaryFile.h"
#include "standin/StandInService.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// POSIX leaves this declaration to the program. It hands the test's own environment on to the
// child.
extern char** environ;

namespace {

using morvex::testing::TemporaryFile;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr auto kPatience = 10s;

// The program running as a child process, its stdout and stderr in one pipe; killed if a test
// leaves it running.
class Program {
public:
    // Makes a pipe, starts the program with both output streams on its write end and keeps the
    // read end.
    explicit Program(const std::vector<std::string>& args) {
        int pipeFds[2];
        // Close-on-exec keeps the two original descriptors out of the child. The copies that dup2
        // makes do not inherit the flag, so the child's stdout and stderr stay open.
        if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
            throw std::runtime_error("pipe failed");
        }
        m_output = pipeFds[0];
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDERR_FILENO);
        std::vector<std::string> argv{MORVEX_STANDIN_PROGRAM};
        argv.insert(argv.end(), args.begin(), args.end());
        // posix_spawn wants writable char pointers with a null at the end. They point into argv,
        // which must not change from here on.
        std::vector<char*> pointers;
        for (std::string& arg : argv) {
            pointers.push_back(arg.data());
        }
        pointers.push_back(nullptr);
        const int error =
            posix_spawn(&m_pid, argv[0].c_str(), &actions, nullptr, pointers.data(), environ);
        // The write end is closed in the parent next. While it stayed open, read would never
        // report the end of output, and ReadRest would run to its deadline.
        posix_spawn_file_actions_destroy(&actions);
        ::close(pipeFds[1]);
        // posix_spawn returns the error number directly. The destructor does not run for a
        // constructor that throws, so the read end is closed here.
        if (error != 0) {
            ::close(m_output);
            throw std::runtime_error("cannot run " + argv[0]);
        }
    }
    ~Program() {
        // Wait sets m_pid to -1 once the child is reaped. Without this test kill would get -1,
        // which means every process the caller may signal.
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        ::close(m_output);
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    // The next line of output; nothing at the end of output or after kPatience.
    std::optional<std::string> ReadLine() {
        const auto deadline = Clock::now() + kPatience;
        while (true) {
            // The buffer is searched before anything is read, as one read can bring several lines.
            // An unfinished last line is not returned but stays in the buffer for ReadRest.
            if (const auto end = m_buffer.find('\n'); end != std::string::npos) {
                std::string line = m_buffer.substr(0, end);
                m_buffer.erase(0, end + 1);
                return line;
            }
            if (Clock::now() > deadline || !ReadMore()) {
                return std::nullopt;
            }
        }
    }

    // All output until the program closes it.
    std::string ReadRest() {
        const auto deadline = Clock::now() + kPatience;
        while (Clock::now() < deadline && ReadMore()) {
        }
        // Returns what ReadLine had left over as well, and leaves the buffer empty.
        return std::exchange(m_buffer, {});
    }

    // To be called before Wait, which gives up the process id.
    void Signal(int signal) const { ::kill(m_pid, signal); }

    // The exit code, or -1 when the program does not exit normally within kPatience.
    int Wait() {
        const auto deadline = Clock::now() + kPatience;
        int status = 0;
        // With WNOHANG waitpid returns 0 while the child still runs, so the loop can watch the
        // deadline. On a timeout m_pid keeps its value and the destructor kills the child.
        while (::waitpid(m_pid, &status, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                return -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        // Once reaped, the id may be given to another process, so it must not be signalled again.
        m_pid = -1;
        // A program ended by a signal has no exit code and gives -1, which is how the tests notice
        // that a signal was not handled.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    // False at the end of output.
    bool ReadMore() {
        pollfd readable{m_output, POLLIN, 0};
        // Waits at most 100 ms. Nothing to read yet also returns true, so the callers' loops come
        // back to check their deadlines.
        if (::poll(&readable, 1, 100) <= 0) {
            return true;
        }
        char buffer[4096];
        const ssize_t count = ::read(m_output, buffer, sizeof buffer);
        if (count <= 0) {
            return false;
        }
        m_buffer.append(buffer, static_cast<std::size_t>(count));
        return true;
    }

    pid_t m_pid = -1;
    int m_output = -1;
    // Output read from the pipe but not yet handed to a test.
    std::string m_buffer;
};

// "morvex-standin: listening on 127.0.0.1:41234" -> port 41234 of that address.
std::optional<morvex::standin::Endpoint> ListeningOn(const std::optional<std::string>& line) {
    // The first group is greedy, so the split is at the last colon. The whole line must match, and
    // any other output gives no endpoint.
    static const std::regex pattern(R"(morvex-standin: listening on (.+):(\d+))");
    std::smatch match;
    if (!line || !std::regex_match(*line, match, pattern)) {
        return std::nullopt;
    }
    return morvex::standin::Endpoint{match[1].str(),
                                     static_cast<std::uint16_t>(std::stoi(match[2].str()))};
}

TEST(StandInProgramTest, ServesLogsEachRequestAndStopsOnSigterm) {
    Program program({"--listen", "127.0.0.1:0", "--listen", "127.0.0.2:0"});
    // The lines come in the order of the arguments. Both are read before the first request, so
    // that the next ReadLine gets a request's log line.
    const auto first = ListeningOn(program.ReadLine());
    const auto second = ListeningOn(program.ReadLine());
    ASSERT_TRUE(first && second);
    EXPECT_EQ(second->address, "127.0.0.2");

    httplib::Client client(second->address, second->port);
    client.set_read_timeout(kPatience);
    const auto result = client.Get("/api/dyndns/v2/update?token=demo-token&hostname=a.example");
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);

    const auto logged = program.ReadLine();
    ASSERT_TRUE(logged);
    // The log line names the listener that took the request, here the second one.
    EXPECT_NE(logged->find("127.0.0.2:" + std::to_string(second->port)), std::string::npos);
    EXPECT_NE(logged->find("/api/dyndns/v2/update?token=***&hostname=a.example 200"),
              std::string::npos)
        << *logged;
    EXPECT_EQ(logged->find("demo-token"), std::string::npos);

    client.set_basic_auth("me", "demo-token");
    ASSERT_TRUE(client.Get("/nic/update?hostname=a.example&myip=192.0.2.1"));
    const auto update = program.ReadLine();
    ASSERT_TRUE(update);
    // For this endpoint the answer's text follows the status in brackets.
    EXPECT_NE(update->find("/nic/update?hostname=a.example&myip=192.0.2.1 200 (good 192.0.2.1)"),
              std::string::npos)
        << *update;
    EXPECT_EQ(update->find("demo-token"), std::string::npos);

    program.Signal(SIGTERM);
    // Exit code 0 shows that the program caught the signal and ended by itself.
    EXPECT_EQ(program.Wait(), 0);
}

TEST(StandInProgramTest, QuietRunServesAccountsFromFileAndStopsOnSigint) {
    const TemporaryFile file(R"({"accounts": [{"token": "file-token", "vip_level": 2}]})");
    Program program({"--quiet", "--accounts", file.Path(), "--listen", "127.0.0.1:0"});
    const auto endpoint = ListeningOn(program.ReadLine());
    ASSERT_TRUE(endpoint);

    httplib::Client client(endpoint->address, endpoint->port);
    client.set_read_timeout(kPatience);
    const auto fromFile = client.Get("/api/dyndns?token=file-token&hostname=a.example");
    ASSERT_TRUE(fromFile);
    EXPECT_NE(fromFile->body.find(R"("vip_level":2)"), std::string::npos) << fromFile->body;
    // An accounts file adds to the demo account and does not replace it.
    const auto demo = client.Get("/api/dyndns?token=demo-token&hostname=a.example");
    ASSERT_TRUE(demo);
    EXPECT_NE(demo->body.find(R"("code":0)"), std::string::npos) << demo->body;

    program.Signal(SIGINT);
    EXPECT_EQ(program.Wait(), 0);
    // Even a quiet run prints the listening line, which was read above. After that the two
    // requests must have left nothing. The pipe keeps any output after the exit, so reading it
    // this late loses none.
    EXPECT_EQ(program.ReadRest(), "");
}

TEST(StandInProgramTest, BadInvocationsExitWithCode2AndSayWhy) {
    // Holds a port for the whole test, so that the last case meets one that is really taken.
    morvex::standin::StandInService occupant;
    const auto taken = occupant.Start({{"127.0.0.1", 0}});
    const std::string takenText = "127.0.0.1:" + std::to_string(taken[0].port);

    struct Case {
        std::vector<std::string> args;
        std::string complaint;
    };
    // 65536 is one above the largest port number, 65535.
    const Case cases[] = {
        {{"--listen"}, "needs a value"},
        {{"--listen", "localhost"}, "ADDR:PORT"},
        {{"--listen", "127.0.0.1:65536"}, "ADDR:PORT"},
        {{"--colour"}, "unknown argument"},
        {{"--accounts", "/nonexistent/accounts.json"}, "cannot be opened"},
        {{"--listen", "127.0.0.1:0", "--listen", takenText}, "cannot listen on " + takenText},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args.back());
        Program program(c.args);
        // Reading ends when the program exits and its end of the pipe closes, so this comes before
        // Wait. A program that wrongly kept running would use up both limits and then be killed by
        // the destructor.
        const std::string output = program.ReadRest();
        EXPECT_EQ(program.Wait(), 2);
        EXPECT_NE(output.find(c.complaint), std::string::npos) << output;
    }
}

} // namespace
