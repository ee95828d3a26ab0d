#include "DaemonRunning.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using standin::Fault;
using standin::FaultKind;

TEST_F(DaemonRunning, ReadyAfterTheFirstRoundAndTheStatusFollowsEachOutcome) {
    // The account query fails, so the first status line is the query's: READY=1 must still wait
    // for the update's.
    m_service.InjectFault({.kind = FaultKind::Status, .status = 503});
    auto daemon = Start(Configure(kTestHost, kFastToken));
    ASSERT_TRUE(NotifiedStatus("请求失败: http response error 503"));
    ASSERT_TRUE(NotifiedStatus("同步成功"));
    ASSERT_TRUE(Notified("READY=1"));
    const auto& received = m_notify->Received();
    const auto ready = std::find(received.begin(), received.end(), "READY=1");
    ASSERT_GE(ready - received.begin(), 2);
    EXPECT_TRUE(IsStatus(*(ready - 1), "同步成功")) << *(ready - 1);

    // An update that fails, then one that succeeds: the status follows each.
    m_service.InjectFault({.kind = FaultKind::Status, .status = 500});
    ASSERT_TRUE(NotifiedStatus("同步失败: http response error 500"));
    ASSERT_TRUE(NotifiedStatus("同步成功"));
    EXPECT_EQ(std::count(received.begin(), received.end(), "READY=1"), 1);

    daemon->Signal(SIGTERM);
    const auto end = daemon->Wait(20s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0) << daemon->ErrorOutput();
    EXPECT_TRUE(Notified("STOPPING=1"));

    // Each outcome is one log line with its fields; the values only when they changed.
    const std::string log = daemon->ErrorOutput();
    EXPECT_NE(log.find("  请求失败: http response error 503  [MORVEX_CALL=account "
                       "MORVEX_RESULT=http-error MORVEX_HOSTNAME=home.example.net]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("  同步成功  [MORVEX_CALL=update MORVEX_RESULT=done "
                       "MORVEX_HOSTNAME=home.example.net MORVEX_ADDRESS=127.0.0.1]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("  同步失败: http response error 500  [MORVEX_CALL=update "
                       "MORVEX_RESULT=http-error MORVEX_HOSTNAME=home.example.net]\n"),
              std::string::npos)
        << log;
    EXPECT_NE(log.find("  同步成功  [MORVEX_CALL=update MORVEX_RESULT=done "
                       "MORVEX_HOSTNAME=home.example.net]\n"),
              std::string::npos)
        << log;
    EXPECT_EQ(daemon->Output(), "");
}

// A refusal's words come from the service: they cannot add an assignment of their own to the
// notification (a line end would start one).
TEST_F(DaemonRunning, TheServicesWordsStayOneStatusLine) {
    m_service.InjectFault(
        {.kind = FaultKind::Verbatim, .body = R"({"code":-1,"desc":"no\nREADY=1\nMAINPID=1"})"}, 2);
    auto daemon = Start(Configure(kTestHost, kFastToken));
    ASSERT_TRUE(NotifiedStatus("同步失败: no READY=1 MAINPID=1"));
    ASSERT_TRUE(Notified("READY=1"));
    for (const std::string& message : m_notify->Received()) {
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
}

TEST_F(DaemonRunning, SighupTakesTheNewHostNameAndABadFileKeepsTheUpdatesGoing) {
    const std::string configuration = Configure("first.example.net", kAnyHostToken);
    auto daemon = Start(configuration);
    ASSERT_TRUE(Notified("READY=1"));
    ASSERT_TRUE(WaitUntil([&] { return UpdateCount() >= 1; }));

    Configure("second.example.net", kAnyHostToken);
    daemon->Signal(SIGHUP);
    ASSERT_TRUE(Notified("RELOADING=1"));
    ASSERT_TRUE(Notified("READY=1"));
    m_service.ClearRequests();
    ASSERT_TRUE(WaitUntil([&] { return UpdateCount() >= 2; }));
    for (const std::string& hostname : UpdatedHostnames()) {
        EXPECT_EQ(hostname, "second.example.net");
    }

    // A file that cannot be used: said in the log, and the updates go on as they were.
    WriteFile("morvexd.conf", "[morvexd]\nhostname =\n", 0644);
    daemon->Signal(SIGHUP);
    ASSERT_TRUE(WaitUntil([&] {
        return daemon->ErrorOutput().find("configuration not taken") != std::string::npos;
    }));
    m_service.ClearRequests();
    ASSERT_TRUE(WaitUntil([&] { return UpdateCount() >= 2; }));
    for (const std::string& hostname : UpdatedHostnames()) {
        EXPECT_EQ(hostname, "second.example.net");
    }
    EXPECT_NE(daemon->ErrorOutput().find(
                  "morvexd: configuration not taken, the updates go on as they were: " +
                  configuration + ":2: hostname is empty\n"),
              std::string::npos)
        << daemon->ErrorOutput();

    daemon->Signal(SIGINT);
    const auto end = daemon->Wait(20s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
}

// systemd passes the credential only when it starts the service: a reload says that a changed
// token needs a restart, where the token comes from the credential, and only there.
TEST_F(DaemonRunning, SighupSaysThatAChangedCredentialNeedsARestart) {
    const std::string notice = "morvexd: the credential morvex-token is the one systemd passed at "
                               "start: a changed token takes effect after systemctl restart "
                               "morvexd\n";
    std::filesystem::create_directory(Folder() + "/credentials");
    WriteFile("credentials/morvex-token", kAnyHostToken, 0400);
    for (const bool credential : {true, false}) {
        std::map<std::string, std::string> environment;
        if (credential) {
            environment["CREDENTIALS_DIRECTORY"] = Folder() + "/credentials";
        }
        auto daemon = Start(Configure(kTestHost, kAnyHostToken), environment);
        ASSERT_TRUE(Notified("READY=1"));
        daemon->Signal(SIGHUP);
        ASSERT_TRUE(Notified("RELOADING=1"));
        ASSERT_TRUE(Notified("READY=1"));
        daemon->Signal(SIGTERM);
        ASSERT_TRUE(daemon->Wait(20s));
        const std::string log = daemon->ErrorOutput();
        EXPECT_EQ(log.find(notice) != std::string::npos, credential) << log;
    }
}

// Stop gives up on a worker after five seconds; a request hanging on both hosts takes ten.
TEST_F(DaemonRunning, SigtermDuringAHangingRequestEndsAtTheStopLimitWithExitZero) {
    auto daemon = Start(Configure(kTestHost, kFastToken), {}, {"--debug"});
    ASSERT_TRUE(Notified("READY=1"));
    m_service.InjectFault({.kind = FaultKind::Hang}, 2);
    const auto before = m_service.Requests().size();
    ASSERT_TRUE(WaitUntil([&] { return m_service.Requests().size() > before; }));

    const auto signalled = Clock::now();
    daemon->Signal(SIGTERM);
    const auto end = daemon->Wait(30s);
    ASSERT_TRUE(end);
    const auto took = Clock::now() - signalled;
    EXPECT_EQ(end->code, 0) << daemon->ErrorOutput();
    EXPECT_GE(took, 4500ms);
    EXPECT_LT(took, 9s) << "Stop waited for the request instead of giving up on it";
    const std::string log = daemon->ErrorOutput();
    EXPECT_NE(log.find("morvexd: stopped; a request was still running and is left unfinished\n"),
              std::string::npos)
        << log;
}

// Reloads while both hosts hang: the worker started by the first one waits for the hanging
// request to end; told to stop meanwhile by the second, it must not make its request once its turn
// comes. Only the newest worker asks the service.
TEST_F(DaemonRunning, AWorkerStoppedWhileItWaitsForAHangingRequestMakesNoRequest) {
    auto daemon = Start(Configure(kTestHost, kFastToken));
    ASSERT_TRUE(Notified("READY=1"));
    m_service.InjectFault({.kind = FaultKind::Hang}, 2);
    const auto before = m_service.Requests().size();
    ASSERT_TRUE(WaitUntil([&] { return m_service.Requests().size() > before; }));
    m_service.ClearRequests();

    daemon->Signal(SIGHUP); // gives the hanging worker up after five seconds, starts the next
    ASSERT_TRUE(Notified("RELOADING=1"));
    daemon->Signal(SIGHUP); // stops that next one while it still waits
    ASSERT_TRUE(Notified("RELOADING=1"));
    ASSERT_TRUE(Notified("READY=1")) << daemon->ErrorOutput();

    std::size_t accountQueries = 0;
    for (const auto& record : m_service.Requests()) {
        accountQueries += record.path.starts_with("/api/dyndns?") ? 1 : 0;
    }
    EXPECT_EQ(accountQueries, 1U) << "a stopped worker made its account query";
    daemon->Signal(SIGTERM);
    const auto end = daemon->Wait(20s);
    ASSERT_TRUE(end);
    EXPECT_EQ(end->code, 0);
}

// A daemon whose standard error is the stream systemd names, with the journal's own socket in the
// test's private /run: its entries arrive there.
class DaemonUnderTheJournal : public DaemonRunning {
protected:
    void SetUp() override {
        DaemonRunning::SetUp();
        if (IsSkipped()) {
            return;
        }
        try {
            m_journal = std::make_unique<DatagramListener>("/run/systemd/journal/socket");
        } catch (const std::exception& error) {
            GTEST_SKIP() << error.what();
        }
    }

    std::unique_ptr<DaemonProcess> StartUnderTheJournal(const std::string& configuration) {
        // systemd names the stream it gives as standard error ("DEVICE:INODE").
        const std::string errorPath = WriteFile("journal-stream", "");
        struct stat stream {};
        EXPECT_EQ(stat(errorPath.c_str(), &stream), 0);
        const std::string named =
            std::to_string(stream.st_dev) + ":" + std::to_string(stream.st_ino);
        return std::make_unique<DaemonProcess>(
            Folder(), std::vector<std::string>{"--config", configuration},
            std::map<std::string, std::string>{{"NOTIFY_SOCKET", m_notify->Path()},
                                               {"JOURNAL_STREAM", named}},
            errorPath);
    }

    // Stops the daemon with SIGTERM and returns the entries it sent.
    std::vector<JournalEntry> StopAndReadEntries(DaemonProcess& daemon) {
        daemon.Signal(SIGTERM);
        const auto end = daemon.Wait(20s);
        EXPECT_TRUE(end);
        EXPECT_EQ(end.value_or(ProcessEnd{}).code, 0);
        EXPECT_EQ(daemon.ErrorOutput(), "");
        std::vector<JournalEntry> entries;
        for (const std::string& datagram : m_journal->Received()) {
            entries.push_back(ParseJournalEntry(datagram));
        }
        return entries;
    }

    std::unique_ptr<DatagramListener> m_journal;
};

// Each outcome is one entry with the daemon's identifier and its fields, and nothing goes to
// standard error.
TEST_F(DaemonUnderTheJournal, EachOutcomeIsOneEntryWithItsFields) {
    auto daemon = StartUnderTheJournal(Configure(kTestHost, kTestToken));
    ASSERT_TRUE(Notified("READY=1"));
    const std::vector<JournalEntry> entries = StopAndReadEntries(*daemon);
    ASSERT_GE(entries.size(), 4U);
    for (const JournalEntry& entry : entries) {
        EXPECT_EQ(entry.at("SYSLOG_IDENTIFIER"), "morvexd");
    }
    EXPECT_EQ(entries.front().at("MESSAGE"),
              "updating " + kTestHost + " (configuration " + Folder() +
                  "/morvexd.conf, token from token file " + Folder() + "/token)");
    const auto updated = std::find_if(entries.begin(), entries.end(), [](const JournalEntry& e) {
        return e.at("MESSAGE").ends_with("  同步成功");
    });
    ASSERT_NE(updated, entries.end());
    EXPECT_EQ(*updated, (JournalEntry{{"MESSAGE", updated->at("MESSAGE")},
                                      {"PRIORITY", "6"},
                                      {"SYSLOG_IDENTIFIER", "morvexd"},
                                      {"MORVEX_CALL", "update"},
                                      {"MORVEX_RESULT", "done"},
                                      {"MORVEX_HOSTNAME", kTestHost},
                                      {"MORVEX_LEVEL", "2"},
                                      {"MORVEX_EXPIRY", "2030-01-15"},
                                      {"MORVEX_EXPIRED", "no"},
                                      {"MORVEX_ADDRESS", "127.0.0.1"}}));
    EXPECT_EQ(entries.back().at("MESSAGE"), "stopped");
}

// The service's words in a status line: the message is one clean line, as journalctl and any
// terminal showing it need; the words as received stand in a field of their own.
TEST_F(DaemonUnderTheJournal, TheMessageIsOneCleanLineAndTheWordsAsReceivedAFieldOfTheirOwn) {
    m_service.InjectFault({.kind = FaultKind::Verbatim,
                           .body = R"({"code":-1,"desc":"x\u001b[2J\nMESSAGE=y\u009bz"})"},
                          2);
    auto daemon = StartUnderTheJournal(Configure(kTestHost, kTestToken));
    ASSERT_TRUE(Notified("READY=1"));
    const std::vector<JournalEntry> entries = StopAndReadEntries(*daemon);

    std::vector<JournalEntry> refusals;
    for (const JournalEntry& entry : entries) {
        if (entry.contains("MORVEX_RESULT") && entry.at("MORVEX_RESULT") == "refused") {
            refusals.push_back(entry);
        }
    }
    ASSERT_EQ(refusals.size(), 2U);
    const char* prefixes[] = {"请求失败: ", "同步失败: "};
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const std::string& message = refusals[i].at("MESSAGE");
        EXPECT_TRUE(message.ends_with(std::string("  ") + prefixes[i] + "x [2J MESSAGE=y z"))
            << message;
        EXPECT_TRUE(refusals[i]
                        .at("MORVEX_TEXT")
                        .ends_with(std::string("  ") + prefixes[i] + "x\x1b[2J\nMESSAGE=y\u009bz"))
            << refusals[i].at("MORVEX_TEXT");
        EXPECT_EQ(message.substr(0, 21), refusals[i].at("MORVEX_TEXT").substr(0, 21));
    }
    // A clean line needs no second copy.
    for (const JournalEntry& entry : entries) {
        if (entry.contains("MORVEX_RESULT") && entry.at("MORVEX_RESULT") == "done") {
            EXPECT_FALSE(entry.contains("MORVEX_TEXT"));
        }
    }
}

// The token stands only in its own file and in the requests to the service: not in the output,
// the log (debug lines included), the notifications, the stand-in's log, the command line, the
// environment or any other file of the daemon's folder, through updates, a refusal, a reload and
// a --once run.
TEST_F(DaemonRunning, TheTokenAppearsNowhereButInItsOwnFile) {
    const std::string token = kFastToken;
    const std::string configuration = Configure(kTestHost, token);
    auto daemon = Start(configuration, {}, {"--debug"});
    ASSERT_TRUE(Notified("READY=1"));
    m_service.InjectFault(
        {.kind = FaultKind::Verbatim, .body = R"({"code":-1,"desc":"param error"})"});
    ASSERT_TRUE(NotifiedStatus("同步失败: 请检查TOKEN、域名是否输入正确"));
    daemon->Signal(SIGHUP);
    ASSERT_TRUE(Notified("RELOADING=1"));
    ASSERT_TRUE(Notified("READY=1"));
    for (const char* what : {"cmdline", "environ"}) {
        const std::string text =
            ReadWholeFile("/proc/" + std::to_string(daemon->Pid()) + "/" + what);
        EXPECT_EQ(text.find(token), std::string::npos) << what;
    }
    const std::string once =
        RunDaemon(Folder(), {"--config", configuration, "--once", "--debug"}).output;
    daemon->Signal(SIGTERM);
    ASSERT_TRUE(daemon->Wait(20s));

    for (const std::string& message : m_notify->Received()) {
        EXPECT_EQ(message.find(token), std::string::npos) << message;
    }
    EXPECT_EQ(once.find(token), std::string::npos);
    for (const auto& record : m_service.Requests()) {
        EXPECT_EQ(record.path.find(token), std::string::npos) << record.path;
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Folder())) {
        if (!entry.is_regular_file() || entry.path() == Folder() + "/token") {
            continue;
        }
        std::istringstream lines(ReadWholeFile(entry.path()));
        for (std::string line; std::getline(lines, line);) {
            EXPECT_EQ(line.find(token), std::string::npos) << entry.path() << ": " << line;
        }
    }
    EXPECT_NE(daemon->ErrorOutput().find("UpdateDynDNS ... "), std::string::npos)
        << "the debug lines were not looked at";
}

} // namespace
} // namespace morvex::testing
