// Several host names and the address families, with the real daemon against the stand-in.
#include "BuildConfig.h"
#include "DaemonRunning.h"

#include <gtest/gtest.h>

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

// UpdatedHostnames has one element per request, so this gives the number of updates asked for one
// name.
std::size_t CountOf(const std::vector<std::string>& names, const std::string& name) {
    return static_cast<std::size_t>(std::count(names.begin(), names.end(), name));
}

// Writes a configuration with `keys` after [morvexd] and the token file beside it.
class HostNames : public DaemonRunning {
protected:
    // Each line in `keys` must bring its own line end, because token_file follows directly:
    // without it the last key's value would run into token_file.
    std::string ConfigureKeys(const std::string& keys, const std::string& token) {
        WriteFile("token", token + "\n");
        return WriteFile("morvexd.conf", "[morvexd]\n" + keys + "token_file = token\n", 0644);
    }

    // The question mark right after dyndns tells an account query from an update, whose path goes
    // on with /v2/update. The count starts at the last ClearRequests.
    std::size_t AccountQueries() const {
        return static_cast<std::size_t>(
            std::ranges::count_if(m_service.Requests(), [](const standin::RequestRecord& r) {
                return r.path.starts_with("/api/dyndns?");
            }));
    }
};

// Each host name has its own worker: the two the account may update keep to the service's
// second, the refused one waits its 30 s, the account is asked once (with the first), and the
// unit's status sums them up.
TEST_F(HostNames, EachHasItsOwnIntervalAndStatusAndTheAccountIsAskedOnce) {
    // The list mixes a comma with a plain space on purpose of coverage: both separate host names,
    // and the log below shows all three joined by commas.
    auto daemon =
        Start(ConfigureKeys("hostname = a.example, b.example c.example\n", kTwoHostToken));
    ASSERT_TRUE(Notified("READY=1"));
    // With an interval of one second, three updates of each name take a few seconds, well within
    // the refused name's 30 s, so c.example must still stand at one request afterwards.
    ASSERT_TRUE(WaitUntil([&] {
        const auto names = UpdatedHostnames();
        return CountOf(names, "a.example") >= 3 && CountOf(names, "b.example") >= 3;
    }));
    EXPECT_EQ(CountOf(UpdatedHostnames(), "c.example"), 1U);
    EXPECT_TRUE(m_notify->WaitFor([](const std::string& m) {
        return m.starts_with("STATUS=") && m.ends_with("  2 of 3 updated; failed: c.example");
    })) << "no summed-up status";
    // The daemon is stopped before the requests and the log are read, so neither can grow between
    // the checks.
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
    EXPECT_EQ(AccountQueries(), 1U);
    const auto requests = m_service.Requests();
    // The search runs over the local `requests`, so the iterator and the end it is compared with
    // belong to the same container.
    const auto query = std::ranges::find_if(requests, [](const standin::RequestRecord& r) {
        return r.path.starts_with("/api/dyndns?");
    });
    ASSERT_NE(query, requests.end());
    EXPECT_TRUE(query->path.ends_with("&hostname=a.example")) << query->path;
    const std::string log = daemon->ErrorOutput();
    EXPECT_NE(log.find("morvexd: updating a.example, b.example, c.example ("), std::string::npos)
        << log;
    EXPECT_NE(log.find("morvexd: c.example: "), std::string::npos) << log;
    // The closing bracket right after the host name shows that a refused update logs no address
    // field behind it.
    EXPECT_NE(log.find("MORVEX_RESULT=refused MORVEX_HOSTNAME=c.example]"), std::string::npos)
        << log;
}

// --once updates each host name in turn and exits with the worst outcome's code.
TEST_F(HostNames, OnceUpdatesEachAndExitsWithTheWorstOutcome) {
    struct Case {
        std::string hostnames;
        int code;
    };
    // In the second case the refused name stands in the middle: the code becomes 1, yet b.example
    // after it must still be updated.
    for (const Case& c :
         {Case{"a.example b.example", 0}, Case{"a.example,c.example,b.example", 1}}) {
        // Requests add up over the runs; without this the second case would count two account
        // queries.
        m_service.ClearRequests();
        const FinishedRun run = RunDaemon(
            Folder(), {"--config", ConfigureKeys("hostname = " + c.hostnames + "\n", kTwoHostToken),
                       "--once"});
        // The code is an optional, so a run ended by a signal has none and fails this comparison
        // as well.
        EXPECT_EQ(run.end.code, c.code) << c.hostnames << "\n" << run.output << run.errors;
        EXPECT_NE(run.output.find("a.example: address: 127.0.0.1\n"), std::string::npos)
            << run.output;
        EXPECT_NE(run.output.find("b.example: address: 127.0.0.1\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(AccountQueries(), 1U);
    }
}

// A configuration from MORVEX_ variables when no file is named and the default one is missing,
// with the file's checks and one-line errors.
TEST_F(HostNames, TheEnvironmentConfiguresWhenThereIsNoFile) {
    if (std::filesystem::exists("/etc/morvex/morvexd.conf")) {
        GTEST_SKIP() << "this machine has a configuration in /etc/morvex, which comes first";
    }
    // WriteFile returns the path with the folder in front. The variable needs that absolute form,
    // whereas the configuration file may name just "token", as ConfigureKeys does.
    const std::string token = WriteFile("token", kTwoHostToken + "\n");
    const FinishedRun once =
        RunDaemon(Folder(), {"--once"},
                  {{"MORVEX_HOSTNAME", "a.example, b.example"}, {"MORVEX_TOKEN_FILE", token}});
    EXPECT_EQ(once.end.code, 0) << once.output << once.errors;
    EXPECT_EQ(CountOf(UpdatedHostnames(), "a.example"), 1U);
    EXPECT_EQ(CountOf(UpdatedHostnames(), "b.example"), 1U);

    struct Case {
        std::map<std::string, std::string> environment;
        std::string message;
    };
    const std::map<std::string, std::string> good{{"MORVEX_HOSTNAME", "a.example"},
                                                  {"MORVEX_TOKEN_FILE", token}};
    // Copies the good environment and sets one variable in it, so each case has a single cause for
    // its error. MORVEX_TOKEN is added as a third variable, while MORVEX_HOSTNAME replaces the
    // good value.
    const auto with = [&](std::string name, std::string value) {
        auto environment = good;
        environment[name] = value;
        return environment;
    };
    // The first case has no MORVEX_ variable from the test at all. The host name " , " holds
    // nothing but separators, which leaves an empty list.
    const Case cases[] = {
        {{},
         "no configuration: /etc/morvex/morvexd.conf does not exist and MORVEX_HOSTNAME is "
         "not set"},
        {with("MORVEX_ADDRESS_FAMILY", "v6"),
         "MORVEX_ADDRESS_FAMILY: address_family must be any, ipv4, ipv6 or both, not \"v6\""},
        {with("MORVEX_TOKEN", "t0k3n"),
         "MORVEX_TOKEN: the token is never taken from the environment, where any process of the "
         "user can read it: give it as the credential morvex-token, or name a file of its own "
         "with MORVEX_TOKEN_FILE"},
        {with("MORVEX_HOSTNAME", " , "), "MORVEX_HOSTNAME: hostname is empty"},
        {with("MORVEX_TOKEN_FILE", "token"),
         "MORVEX_TOKEN_FILE must be an absolute path, not \"token\""},
        {with("MORVEX_NOTIFY_URL", "mailto:me@example.net"),
         "MORVEX_NOTIFY_URL: notify_url must be an http:// or https:// URL with a host name"},
    };
    // Forgets the updates of the --once run above, so the check after the loop speaks for the
    // --check runs alone: they must not ask the service anything.
    m_service.ClearRequests();
    for (const Case& c : cases) {
        const FinishedRun run = RunDaemon(Folder(), {"--check"}, c.environment);
        EXPECT_EQ(run.end.code, 78) << c.message;
        // The whole error output is compared, so a second line or an extra word fails the test.
        EXPECT_EQ(run.errors, "morvexd: " + c.message + "\n");
    }
    EXPECT_TRUE(m_service.Requests().empty());
    // The unchanged environment passes, which shows that each error above came from the variable
    // that was altered.
    const FinishedRun check = RunDaemon(Folder(), {"--check"}, good);
    EXPECT_EQ(check.output,
              "the environment: ok: updates a.example, token from token file " + token + "\n")
        << check.errors;
}

// The stand-in on both families too: the build's primary host also has IPv6's loopback address.
class AddressFamilies : public HostNames {
protected:
    // The IPv6 check and the change to /etc/hosts are left out when MORVEXD_TESTS_NO_NAMESPACE is
    // set, since the machine's own file would be changed; the base SetUp then skips the test.
    void SetUp() override {
        if (std::getenv("MORVEXD_TESTS_NO_NAMESPACE") == nullptr &&
            !Shell("test \"$(cat /proc/sys/net/ipv6/conf/lo/disable_ipv6)\" = 0 && "
                   "ip -6 addr show dev lo | grep -q '::1/128'")) {
            GTEST_SKIP() << "no IPv6 on this machine's loopback";
        }
        if (std::getenv("MORVEXD_TESTS_NO_NAMESPACE") == nullptr) {
            // Appending keeps the entries already there. The stream is closed at the end of the
            // statement, so the line is in place before a daemon looks the host up.
            std::ofstream(std::string("/etc/hosts"), std::ios::app)
                << "::1 " << build::kPrimaryHost << "\n";
        }
        HostNames::SetUp();
    }
    std::vector<standin::Endpoint> Endpoints() const override {
        auto endpoints = HostNames::Endpoints();
        endpoints.push_back({"::1", 8080});
        return endpoints;
    }

    static bool Shell(const std::string& command) { return std::system(command.c_str()) == 0; }
    // IPv6 on the namespace's loopback, off or on again.
    static bool SetIpv6(bool on) {
        std::ofstream setting("/proc/sys/net/ipv6/conf/lo/disable_ipv6");
        setting << (on ? "0\n" : "1\n");
        // A write is buffered, so a refusal by the kernel shows only once close has flushed it;
        // the stream's state is read after that.
        setting.close();
        return !setting.fail();
    }

    FinishedRun Once(const std::string& family) {
        return RunDaemon(Folder(),
                         {"--config",
                          ConfigureKeys("hostname = a.example\naddress_family = " + family + "\n",
                                        kTwoHostToken),
                          "--once"});
    }
};

// The service points the host name at the address it saw: each family chosen is the one the
// requests come from, and `both` updates over each.
TEST_F(AddressFamilies, EachRequestGoesOutOverTheFamilyChosen) {
    struct Case {
        std::string family;
        std::vector<std::string> lines;
    };
    // Only `both` is expected to label its lines with name and family; for a single family the
    // search takes whatever stands before "address:".
    const Case cases[] = {
        {"ipv4", {"address: 127.0.0.1"}},
        {"ipv6", {"address: ::1"}},
        {"both", {"a.example (IPv4): address: 127.0.0.1", "a.example (IPv6): address: ::1"}},
    };
    for (const Case& c : cases) {
        const FinishedRun run = Once(c.family);
        EXPECT_EQ(run.end.code, 0) << c.family << "\n" << run.output << run.errors;
        for (const std::string& line : c.lines) {
            // The line end in the search stops a longer address from matching: "address: ::1"
            // alone would also be found in "address: ::12".
            EXPECT_NE(run.output.find(line + "\n"), std::string::npos) << c.family << "\n"
                                                                       << run.output;
        }
    }
}

// A family the machine has no route for is one outcome of its own, soon, and the other family
// goes on.
TEST_F(AddressFamilies, AFamilyWithoutARouteIsOneClearOutcome) {
    ASSERT_TRUE(SetIpv6(false));
    const FinishedRun v6 = Once("ipv6");
    EXPECT_EQ(v6.end.code, 69) << v6.output << v6.errors;
    EXPECT_NE(v6.output.find("  同步失败: "), std::string::npos) << v6.output;
    // The IPv4 update succeeds, but the code is still 69, because the worst outcome decides it.
    const FinishedRun both = Once("both");
    EXPECT_EQ(both.end.code, 69) << both.output;
    EXPECT_NE(both.output.find("a.example (IPv4): address: 127.0.0.1\n"), std::string::npos)
        << both.output;

    // IPv6 comes back before the IPv4 address goes, so that one family is left to reach the
    // service.
    ASSERT_TRUE(SetIpv6(true));
    ASSERT_TRUE(Shell("ip addr del 127.0.0.1/8 dev lo"));
    // The loopback address can return a little after the setting is written, so the test waits for
    // it.
    ASSERT_TRUE(WaitUntil([] { return Shell("ip -6 addr show dev lo | grep -q '::1/128'"); }));
    const FinishedRun v4 = Once("ipv4");
    EXPECT_EQ(v4.end.code, 69) << v4.output << v4.errors;
    // `any` may use either family, so it succeeds over ::1 where `ipv4` has just failed.
    const FinishedRun any = Once("any");
    EXPECT_EQ(any.end.code, 0) << any.output << any.errors;
    EXPECT_NE(any.output.find("address: ::1\n"), std::string::npos) << any.output;
}

// The running daemon with `both`: a worker per family, each reported on its own.
TEST_F(AddressFamilies, BothRunsAWorkerPerFamily) {
    auto daemon =
        Start(ConfigureKeys("hostname = a.example\naddress_family = both\n", kTwoHostToken));
    ASSERT_TRUE(Notified("READY=1"));
    // One host name counts twice here, once per family, hence 2 of 2.
    EXPECT_TRUE(m_notify->WaitFor([](const std::string& m) {
        return m.starts_with("STATUS=") && m.ends_with("  2 of 2 updated");
    }));
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
    const std::string log = daemon->ErrorOutput();
    // A dot in the pattern does not match a line end, so the label, the outcome and the fields
    // must all stand on one log line.
    const std::regex v4(R"(morvexd: a\.example \(IPv4\): .*  同步成功  \[.*MORVEX_FAMILY=ipv4 .*)"
                        R"(MORVEX_ADDRESS=127\.0\.0\.1\])");
    const std::regex v6(R"(morvexd: a\.example \(IPv6\): .*  同步成功  \[.*MORVEX_FAMILY=ipv6 .*)"
                        R"(MORVEX_ADDRESS=::1\])");
    EXPECT_TRUE(std::regex_search(log, v4)) << log;
    EXPECT_TRUE(std::regex_search(log, v6)) << log;
}

} // namespace
} // namespace morvex::testing
