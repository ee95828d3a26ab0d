// The daemon's state and history across runs, and --status and --history, with the real daemon
// against the stand-in.
#include "DaemonRunning.h"
#include "NoticeReceiver.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <string>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using standin::FaultKind;

class DaemonState : public DaemonRunning {
protected:
    std::string StateFolder() const { return Folder() + "/state"; }
    std::string StatePath() const { return StateFolder() + "/state.json"; }

    std::string ConfigureState(const std::string& hostnames, const std::string& token) {
        WriteFile("token", token + "\n");
        return WriteFile("morvexd.conf",
                         "[morvexd]\nhostname = " + hostnames +
                             "\ntoken_file = token\nstate_dir = " + StateFolder() + "\n",
                         0644);
    }

    // Runs the daemon until its first round is done and `more` updates after it, then stops it;
    // returns its log.
    std::string RunUntilUpdated(const std::string& configuration, std::size_t more = 0) {
        const std::size_t before = UpdateCount();
        auto daemon = Start(configuration);
        EXPECT_TRUE(Notified("READY=1"));
        EXPECT_TRUE(WaitUntil([&] { return UpdateCount() >= before + 1 + more; }));
        daemon->Signal(SIGTERM);
        EXPECT_TRUE(daemon->Wait(20s));
        return daemon->ErrorOutput();
    }

    // Makes the state say that every address recorded was `address`.
    void RecordedAddressWas(const std::string& address) {
        std::string text = ReadWholeFile(StatePath());
        text = std::regex_replace(text, std::regex("127\\.0\\.0\\.1"), address);
        WriteFile("state/state.json", text);
    }

    static std::size_t Occurrences(const std::string& text, const std::string& what) {
        std::size_t count = 0;
        for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) {
            ++count;
        }
        return count;
    }
};

// The first address is recorded without a word; across a restart an unchanged one stays without a
// word, and one that differs from the last recorded is one change, said once however many updates
// follow.
TEST_F(DaemonState, AChangeIsSaidOnceAndNeverForTheFirstOrAnUnchangedAddress) {
    const std::string configuration = ConfigureState("a.example", kTwoHostToken);
    const std::string first = RunUntilUpdated(configuration, 2);
    EXPECT_EQ(first.find("address changed"), std::string::npos) << first;
    ASSERT_TRUE(std::filesystem::exists(StatePath()));
    EXPECT_EQ(std::filesystem::status(StateFolder()).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);

    const std::string unchanged = RunUntilUpdated(configuration, 1);
    EXPECT_EQ(unchanged.find("address changed"), std::string::npos) << unchanged;

    RecordedAddressWas("192.0.2.7");
    const std::string changed = RunUntilUpdated(configuration, 3);
    EXPECT_EQ(Occurrences(changed, "morvexd: address changed from 192.0.2.7 to 127.0.0.1  "
                                   "[MORVEX_HOSTNAME=a.example MORVEX_ADDRESS=127.0.0.1 "
                                   "MORVEX_PREVIOUS_ADDRESS=192.0.2.7]\n"),
              1U)
        << changed;

    const FinishedRun history = RunDaemon(Folder(), {"--config", configuration, "--history"});
    EXPECT_EQ(history.end.code, 0) << history.errors;
    const std::regex lines(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  a\.example  \(none\) -> 192\.0\.2\.7
\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  a\.example  192\.0\.2\.7 -> 127\.0\.0\.1
$)");
    EXPECT_TRUE(std::regex_match(history.output, lines)) << history.output;
}

// --status is healthy while the updates succeed and unhealthy once the service refuses them; it
// reads no token.
TEST_F(DaemonState, StatusIsHealthyThenUnhealthyWhenTheServiceRefuses) {
    const std::string configuration = ConfigureState("a.example b.example", kTwoHostToken);
    auto daemon = Start(configuration);
    ASSERT_TRUE(Notified("READY=1"));
    std::filesystem::remove(Folder() + "/token");
    FinishedRun status = RunDaemon(Folder(), {"--config", configuration, "--status"});
    EXPECT_EQ(status.end.code, 0) << status.output << status.errors;
    EXPECT_NE(status.output.find("a.example: healthy\n"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("b.example: healthy\n"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("  address      127.0.0.1\n"), std::string::npos) << status.output;

    m_service.InjectFault(
        {.kind = FaultKind::Verbatim, .body = R"({"code":-1,"desc":"host name blocked"})"}, 1000);
    ASSERT_TRUE(WaitUntil([&] {
        status = RunDaemon(Folder(), {"--config", configuration, "--status"});
        return status.end.code == 1;
    })) << status.output;
    EXPECT_NE(status.output.find("unhealthy"), std::string::npos) << status.output;
    EXPECT_NE(status.output.find("host name blocked"), std::string::npos) << status.output;
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
}

// A damaged state file is one warning and a fresh start, kept aside; a folder that cannot be
// written is one warning, and the updates go on.
TEST_F(DaemonState, ADamagedFileOrAFolderThatCannotBeWrittenIsOneWarning) {
    const std::string configuration = ConfigureState("a.example", kTwoHostToken);
    std::filesystem::create_directory(StateFolder());
    WriteFile("state/state.json", "{\"targets\": [ not json", 0600);
    const std::string log = RunUntilUpdated(configuration, 2);
    EXPECT_EQ(Occurrences(log, StatePath() + ": not JSON"), 1U) << log;
    EXPECT_EQ(Occurrences(log, "state.json"), 2U) << log; // in that one line
    EXPECT_TRUE(std::filesystem::exists(StatePath() + ".damaged"));
    const FinishedRun status = RunDaemon(Folder(), {"--config", configuration, "--status"});
    EXPECT_EQ(status.end.code, 0) << status.output << status.errors;

    // A file where the folder should be: nothing can be saved there.
    const std::string elsewhere = WriteFile(
        "morvexd.conf",
        "[morvexd]\nhostname = a.example\ntoken_file = token\nstate_dir = " + Folder() + "/token\n",
        0644);
    const std::string unsaved = RunUntilUpdated(elsewhere, 3);
    EXPECT_EQ(Occurrences(unsaved, "token/state.json"), 1U) << unsaved;
    EXPECT_NE(unsaved.find("no history is kept"), std::string::npos) << unsaved;
    EXPECT_NE(unsaved.find("  同步成功"), std::string::npos) << unsaved;
}

// A changed address runs on_change and posts to notify_url, once, and neither hears the token;
// --once does the same before it ends.
TEST_F(DaemonState, AChangeRunsOnChangeAndPostsOnceWithoutTheToken) {
    const std::string hook = WriteFile(
        "hook.sh", "#!/bin/sh\n{ env; echo ---; } >>\"$0.log\"\necho \"told $MORVEX_ADDRESS\"\n",
        0755);
    NoticeReceiver receiver;
    const std::string configuration = WriteFile(
        "morvexd.conf",
        "[morvexd]\nhostname = a.example\ntoken_file = token\nstate_dir = " + StateFolder() +
            "\non_change = " + hook + "\nnotify_url = " + receiver.Url("/hook?key=s3cret") + "\n",
        0644);
    WriteFile("token", kTwoHostToken + "\n");
    RunUntilUpdated(configuration, 2);
    EXPECT_FALSE(std::filesystem::exists(hook + ".log")) << "told of the first address";
    EXPECT_TRUE(receiver.Requests().empty());

    RecordedAddressWas("192.0.2.7");
    auto daemon = Start(configuration);
    ASSERT_TRUE(WaitUntil([&] { return receiver.Requests().size() == 1; }));
    const std::size_t updates = UpdateCount();
    ASSERT_TRUE(WaitUntil([&] { return UpdateCount() >= updates + 3; }));
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));
    const std::string told = ReadWholeFile(hook + ".log");
    EXPECT_EQ(Occurrences(told, "---\n"), 1U) << told;
    for (const char* line : {"MORVEX_HOSTNAME=a.example\n", "MORVEX_ADDRESS=127.0.0.1\n",
                             "MORVEX_PREVIOUS_ADDRESS=192.0.2.7\n", "MORVEX_TIME=20"}) {
        EXPECT_NE(told.find(line), std::string::npos) << line << "\n" << told;
    }
    const auto requests = receiver.Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].method, "POST");
    const auto body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body.at("hostname"), "a.example");
    EXPECT_EQ(body.at("address"), "127.0.0.1");
    EXPECT_EQ(body.at("previous"), "192.0.2.7");
    const std::string log = daemon->ErrorOutput();
    EXPECT_NE(log.find("exited with 0: told 127.0.0.1"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cret"), std::string::npos) << log;
    for (const std::string& text : {told, requests[0].body, requests[0].target, log}) {
        EXPECT_EQ(text.find(kTwoHostToken), std::string::npos) << text;
    }

    RecordedAddressWas("192.0.2.8");
    const FinishedRun once = RunDaemon(Folder(), {"--config", configuration, "--once"});
    EXPECT_EQ(once.end.code, 0) << once.output << once.errors;
    EXPECT_EQ(Occurrences(ReadWholeFile(hook + ".log"), "---\n"), 2U);
    EXPECT_EQ(receiver.Requests().size(), 2U);
}

// A receiver that never answers holds up no update, and no stop.
TEST_F(DaemonState, AHangingReceiverDelaysNoUpdate) {
    NoticeReceiver receiver;
    const std::string configuration = WriteFile(
        "morvexd.conf",
        "[morvexd]\nhostname = a.example\ntoken_file = token\nstate_dir = " + StateFolder() +
            "\nnotify_url = " + receiver.Url() + "\n",
        0644);
    WriteFile("token", kTwoHostToken + "\n");
    RunUntilUpdated(configuration);
    RecordedAddressWas("192.0.2.7");
    receiver.Hold();
    auto daemon = Start(configuration);
    ASSERT_TRUE(WaitUntil([&] { return receiver.Requests().size() == 1; }));
    const std::size_t updates = UpdateCount();
    EXPECT_TRUE(WaitUntil([&] { return UpdateCount() >= updates + 3; }))
        << "the updates waited for the receiver";
    daemon->Signal(SIGTERM);
    const auto end = daemon->Wait(20s);
    receiver.Release();
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0) << daemon->ErrorOutput();
}

} // namespace
} // namespace morvex::testing
