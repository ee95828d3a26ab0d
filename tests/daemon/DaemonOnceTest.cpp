#include "DaemonFixture.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <sstream>

namespace morvex::testing {
namespace {

using standin::Fault;
using standin::FaultKind;

using DaemonOnce = DaemonFixture;

// The status lines printed, without their timestamps.
std::vector<std::string> StatusTexts(const std::string& output) {
    // The whole line has to match, so lines without a timestamp, such as "level: 2", are dropped.
    // "2030-01-15 10:00:00  同步成功" gives "同步成功".
    static const std::regex kStamped(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  (.*)$)");
    std::vector<std::string> texts;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);) {
        std::smatch match;
        if (std::regex_match(line, match, kStamped)) {
            texts.push_back(match[1]);
        }
    }
    return texts;
}

// The update alone decides the exit code. When only the query fails, its failure line is still
// printed, yet the code is 0 and of the values only the address is expected. A query that succeeds
// prints no status line of its own.
TEST_F(DaemonOnce, OneQueryAndOneUpdateWithTheOutcomeAndItsExitCode) {
    struct Case {
        const char* name;
        std::string token;
        // The count says how many requests get the fault: 2 covers both the query and the update,
        // 1 leaves the update to succeed.
        std::vector<std::pair<Fault, int>> faults; // for the next requests, in order
        int code;
        std::vector<std::string> statuses;
        std::vector<std::string> values; // lines after the status lines
    };
    const Fault notJson{.kind = FaultKind::NotJson};
    const Fault status500{.kind = FaultKind::Status, .status = 500};
    const Fault refusal{.kind = FaultKind::Verbatim, .body = R"({"code":-3,"desc":"账户已停用"})"};
    const Case cases[] = {
        {"updated",
         kTestToken,
         {},
         0,
         {"同步成功"},
         {"address: 127.0.0.1", "level: 2", "expiry: 2030-01-15"}},
        {"wrong token",
         "no-such-token",
         {},
         1,
         {"请求失败: 请检查TOKEN、域名是否输入正确", "同步失败: 请检查TOKEN、域名是否输入正确"},
         {}},
        {"refused in the service's words",
         kTestToken,
         {{refusal, 2}},
         1,
         {"请求失败: 账户已停用", "同步失败: 账户已停用"},
         {}},
        {"a host answers with status 500",
         kTestToken,
         {{status500, 2}},
         75,
         {"请求失败: http response error 500", "同步失败: http response error 500"},
         {}},
        {"answer not JSON",
         kTestToken,
         {{notJson, 2}},
         76,
         {"json decode failed", "json decode failed"},
         {}},
        {"only the query fails",
         kTestToken,
         {{status500, 1}},
         0,
         {"请求失败: http response error 500", "同步成功"},
         {"address: 127.0.0.1"}},
    };
    for (const Case& c : cases) {
        // Both are cleared for each case: old requests would spoil front() and UpdateCount(), and
        // an unused fault would hit the next case.
        m_service.ClearRequests();
        m_service.ClearFaults();
        for (const auto& [fault, count] : c.faults) {
            m_service.InjectFault(fault, count);
        }
        const std::string configuration = Configure(kTestHost, c.token);
        const FinishedRun run = RunDaemon(Folder(), {"--config", configuration, "--once"});
        EXPECT_EQ(run.end.code, c.code) << c.name << "\n" << run.output << run.errors;
        EXPECT_EQ(StatusTexts(run.output), c.statuses) << c.name;
        for (const std::string& value : c.values) {
            // The line ends on both sides make this a whole-line match, so "level: 2" is not found
            // in "level: 20". The one in front also means that the value cannot be the first line
            // of the output.
            EXPECT_NE(run.output.find("\n" + value + "\n"), std::string::npos)
                << c.name << ": " << value << " in\n"
                << run.output;
        }
        // No trace of the request code's own in the outcome.
        EXPECT_EQ(run.output.find("----->reply"), std::string::npos) << c.name;

        // The account query, then one update.
        const auto requests = m_service.Requests();
        // This has to stop the test, because front() on an empty list is undefined. The update
        // count below is 1 for the failing cases too: a failed update is not sent again within the
        // run.
        ASSERT_GE(requests.size(), 2U) << c.name;
        EXPECT_TRUE(requests.front().path.starts_with("/api/dyndns?")) << c.name;
        EXPECT_EQ(UpdateCount(), 1U) << c.name;
    }
}

// The service's words reach a terminal or a script: escape sequences, line ends and the C1
// controls in them become blanks, so each outcome stays one line that cannot drive the terminal.
TEST_F(DaemonOnce, TheServicesWordsArePrintedAsOneCleanLineEach) {
    struct Case {
        const char* name;
        std::string body;               // the answer to both calls
        std::vector<std::string> lines; // what is printed after the time stamps, in order
    };
    const Case cases[] = {
        {"a refusal with an escape sequence, line ends and a C1 control",
         R"({"code":-1,"desc":"a\u001b[2Jb\nc\rd\u009b31me\u0085f\u007fg"})",
         {"请求失败: a [2Jb c d 31me f g", "同步失败: a [2Jb c d 31me f g"}},
        {"an address that sets the terminal's title",
         R"({"code":0,"desc":"ok","ip":"1.2.3.4\u001b]0;owned\u0007","expired_datetime":"",)"
         R"("timeval":60})",
         {"同步成功", "address: 1.2.3.4 ]0;owned "}},
    };
    for (const Case& c : cases) {
        m_service.ClearFaults();
        m_service.InjectFault({.kind = FaultKind::Verbatim, .body = c.body}, 2);
        const FinishedRun run =
            RunDaemon(Folder(), {"--config", Configure(kTestHost, kTestToken), "--once"});
        for (std::size_t i = 0; i < run.output.size(); ++i) {
            // Plain char may be signed. Without the cast, the bytes of the Chinese text would be
            // negative and fail the comparison with 0x20.
            const auto byte = static_cast<unsigned char>(run.output[i]);
            EXPECT_TRUE(byte >= 0x20 || byte == '\n') << c.name << ": byte " << int(byte);
            // In UTF-8 the C1 controls U+0080 to U+009F are 0xC2 followed by 0x80 to 0x9F. The
            // second byte alone proves nothing, as 同 is E5 90 8C, so the pair is tested.
            EXPECT_FALSE(byte == 0xC2 && i + 1 < run.output.size() &&
                         static_cast<unsigned char>(run.output[i + 1]) < 0xA0)
                << c.name << ": a C1 control";
            EXPECT_NE(byte, 0x7F) << c.name;
        }
        // Address lines carry no timestamp, so StatusTexts leaves them out. They are added after
        // the status texts, which is the order the cases list them in. A line end left in the
        // service's words would cut a text short and fail the comparison.
        std::vector<std::string> printed = StatusTexts(run.output);
        std::istringstream lines(run.output);
        for (std::string line; std::getline(lines, line);) {
            if (line.starts_with("address: ")) {
                printed.push_back(line);
            }
        }
        EXPECT_EQ(printed, c.lines) << c.name << "\n" << run.output;
    }
}

// Ctrl-C or SIGTERM during a request that hangs ends --once at once, by that signal, as any
// command ends; only the running service takes them in turn. (A stand-in of its own for each:
// the hanging request holds its stand-in's handler.)
class DaemonOnceSignal : public DaemonFixture, public ::testing::WithParamInterface<int> {};

TEST_P(DaemonOnceSignal, EndsItDuringAHangingRequest) {
    const int signal = GetParam();
    m_service.InjectFault({.kind = FaultKind::Hang}, 4);
    DaemonProcess once(Folder(), {"--config", Configure(kTestHost, kTestToken), "--once"});
    ASSERT_TRUE(WaitUntil([&] { return !m_service.Requests().empty(); }));
    once.Signal(signal);
    const std::optional<ProcessEnd> end = once.Wait(std::chrono::seconds(30));
    ASSERT_TRUE(end);
    EXPECT_EQ(end->signal, signal) << "ended with code " << end->code.value_or(-1);
    EXPECT_EQ(m_service.Requests().size(), 1U);
}

// Each signal is a test of its own with a new fixture, so a handler still hanging from SIGINT
// cannot hold up SIGTERM.
INSTANTIATE_TEST_SUITE_P(CtrlCAndSigterm, DaemonOnceSignal, ::testing::Values(SIGINT, SIGTERM));

// Both calls still run and report their own failure. The exit code is 69, distinct from the 75 of
// a host that answers with status 500.
TEST_F(DaemonOnce, BothHostsDownIsNoAnswer) {
    m_service.Stop();
    const FinishedRun run =
        RunDaemon(Folder(), {"--config", Configure(kTestHost, kTestToken), "--once"});
    EXPECT_EQ(run.end.code, 69);
    EXPECT_EQ(StatusTexts(run.output),
              (std::vector<std::string>{"请求失败: Couldn't connect to server",
                                        "同步失败: Couldn't connect to server"}));
}

// The two sources hold different tokens, and only the credential's is valid, so success shows
// which one was used. The --check run then has to name that source in its output.
TEST_F(DaemonOnce, TheCredentialComesBeforeTheTokenFile) {
    const std::string configuration = Configure(kTestHost, "wrong-token");
    std::filesystem::create_directory(Folder() + "/credentials");
    WriteFile("credentials/morvex-token", kTestToken, 0400);
    const FinishedRun run = RunDaemon(Folder(), {"--config", configuration, "--once"},
                                      {{"CREDENTIALS_DIRECTORY", Folder() + "/credentials"}});
    EXPECT_EQ(run.end.code, 0) << run.output << run.errors;
    EXPECT_EQ(StatusTexts(run.output), std::vector<std::string>{"同步成功"});

    const FinishedRun check = RunDaemon(Folder(), {"--config", configuration, "--check"},
                                        {{"CREDENTIALS_DIRECTORY", Folder() + "/credentials"}});
    EXPECT_EQ(check.end.code, 0);
    EXPECT_EQ(check.output, configuration + ": ok: updates " + kTestHost +
                                ", token from credential morvex-token\n");
}

} // namespace
} // namespace morvex::testing
