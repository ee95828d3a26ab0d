#include "DaemonFixture.h"

#include <gtest/gtest.h>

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

TEST_F(DaemonOnce, OneQueryAndOneUpdateWithTheOutcomeAndItsExitCode) {
    struct Case {
        const char* name;
        std::string token;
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
        {"no host answers with 200",
         kTestToken,
         {{status500, 2}},
         69,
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
            EXPECT_NE(run.output.find("\n" + value + "\n"), std::string::npos)
                << c.name << ": " << value << " in\n"
                << run.output;
        }
        // No trace of the request code's own in the outcome.
        EXPECT_EQ(run.output.find("----->reply"), std::string::npos) << c.name;

        // The account query, then one update.
        const auto requests = m_service.Requests();
        ASSERT_GE(requests.size(), 2U) << c.name;
        EXPECT_TRUE(requests.front().path.starts_with("/api/dyndns?")) << c.name;
        EXPECT_EQ(UpdateCount(), 1U) << c.name;
    }
}

TEST_F(DaemonOnce, BothHostsDownIsNoAnswer) {
    m_service.Stop();
    const FinishedRun run =
        RunDaemon(Folder(), {"--config", Configure(kTestHost, kTestToken), "--once"});
    EXPECT_EQ(run.end.code, 69);
    EXPECT_EQ(StatusTexts(run.output),
              (std::vector<std::string>{"请求失败: Couldn't connect to server",
                                        "同步失败: Couldn't connect to server"}));
}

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
