#include "daemon/ChangeNotifier.h"

#include "NoticeReceiver.h"
#include "TemporaryFolder.h"
#include "WaitUntil.h"
#include "daemon/NoticePost.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <sys/stat.h>
#include <syslog.h>

#include <cerrno>
#include <fstream>
#include <future>
#include <memory>

namespace morvex::daemon {
namespace {

using namespace std::chrono_literals;
using testing::NoticeReceiver;

ChangeNotice Notice(const std::string& address, const std::string& previous = "") {
    return {"home.example.net", address, previous, 1799146800};
}

struct LogLine {
    int priority;
    std::string message;
    std::string hostname;
};

// What a notifier logs, kept for the test; the log outlives the notifier.
class RecordedLog {
public:
    NoticeLog Sink() {
        return [this](int priority, const std::string& message, const std::string& hostname) {
            const std::lock_guard lock(m_mutex);
            m_lines.push_back({priority, message, hostname});
        };
    }
    std::vector<LogLine> Lines() const {
        const std::lock_guard lock(m_mutex);
        return m_lines;
    }
    bool WaitFor(std::size_t count) const {
        return testing::WaitUntil([&] { return Lines().size() >= count; });
    }

private:
    mutable std::mutex m_mutex;
    std::vector<LogLine> m_lines;
};

// Short pauses and a short try: the daemon's own are 5 s and 15 s, and 10 s a try.
const NoticeTimings kQuick{.programLimit = 30s, .pauses = {10ms, 20ms}, .postTimeout = 1s};

std::string Script(const testing::TemporaryFolder& folder, const std::string& body) {
    const std::string path = (folder.Path() / "on-change.sh").string();
    std::ofstream(path) << "#!/bin/sh\n" << body;
    chmod(path.c_str(), 0755);
    return path;
}

// One POST: the receiver sees what the body says with its type; a 2xx is delivered, anything else
// (a redirect too, which is not followed) is not; only http and https are tried.
TEST(NoticePost, StatusAndWhatIsSent) {
    struct Case {
        const char* name;
        int status;
        bool delivered;
        std::string error;
    };
    const Case cases[] = {
        {"200", 200, true, ""},
        {"204", 204, true, ""},
        {"302: not followed", 302, false, "HTTP status 302"},
        {"404", 404, false, "HTTP status 404"},
        {"500", 500, false, "HTTP status 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        NoticeReceiver receiver({c.status});
        const NoticeBody body{"home is 203.0.113.7", "text/plain; charset=utf-8"};
        const PostEnd end = PostNotice(receiver.Url("/hook?topic=home"), body, 10s);
        EXPECT_EQ(end.delivered, c.delivered);
        EXPECT_EQ(end.status, c.status);
        EXPECT_EQ(end.error, c.error);
        const std::vector<NoticeReceiver::Request> requests = receiver.Requests();
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].method, "POST");
        EXPECT_EQ(requests[0].target, "/hook?topic=home");
        EXPECT_EQ(requests[0].contentType, "text/plain; charset=utf-8");
        EXPECT_EQ(requests[0].body, "home is 203.0.113.7");
    }
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/"}) {
        const PostEnd end = PostNotice(url, {"x", "text/plain"}, 10s);
        EXPECT_FALSE(end.delivered) << url;
        EXPECT_NE(end.error.find("not supported"), std::string::npos) << url << ": " << end.error;
    }
}

// The program first, then the POST of the default object; each outcome one line at its level,
// and nothing of the URL but its scheme and host.
TEST(ChangeNotifier, RunsTheProgramThenPosts) {
    const testing::TemporaryFolder folder;
    NoticeReceiver receiver;
    RecordedLog log;
    const std::string program = Script(folder, "echo \"told $MORVEX_ADDRESS\"\n");
    {
        ChangeNotifier notifier(
            {program, receiver.Url("/hook/s3cr3t?auth=s3cr3t").insert(7, "user:pa55@"), ""},
            log.Sink(), kQuick);
        notifier.Notify(Notice("203.0.113.7", "198.51.100.2"));
        ASSERT_TRUE(log.WaitFor(2));
    }
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].priority, LOG_INFO);
    EXPECT_EQ(lines[0].message,
              "on_change " + program + " for home.example.net: exited with 0: told 203.0.113.7");
    EXPECT_EQ(lines[1].priority, LOG_INFO);
    EXPECT_EQ(lines[1].message, "notify_url: delivered for home.example.net (status 200)");
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.hostname, "home.example.net");
    }
    const std::vector<NoticeReceiver::Request> requests = receiver.Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].contentType, "application/json");
    const nlohmann::json body = nlohmann::json::parse(requests[0].body);
    EXPECT_EQ(body["address"], "203.0.113.7");
    EXPECT_EQ(body["previous"], "198.51.100.2");
}

// Each way a program ends, as the log tells it.
TEST(ChangeNotifier, ProgramOutcomeLines) {
    struct Case {
        const char* name;
        std::string body; // empty: no such program
        int priority;
        std::string outcome;
    };
    const Case cases[] = {
        {"fails", "echo 'no route' >&2; exit 2\n", LOG_WARNING, "exited with 2: no route"},
        {"killed", "kill -9 $$\n", LOG_WARNING, "killed by signal 9"},
        {"too slow", "exec sleep 600\n", LOG_WARNING, "ended after 200 ms"},
        {"missing", "", LOG_WARNING, "could not be started: No such file or directory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testing::TemporaryFolder folder;
        const std::string program =
            c.body.empty() ? (folder.Path() / "missing").string() : Script(folder, c.body);
        RecordedLog log;
        NoticeTimings timings = kQuick;
        timings.programLimit = 200ms;
        {
            ChangeNotifier notifier({program, "", ""}, log.Sink(), timings);
            notifier.Notify(Notice("203.0.113.7"));
            ASSERT_TRUE(log.WaitFor(1));
        }
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].priority, c.priority);
        EXPECT_EQ(lines[0].message, "on_change " + program + " for home.example.net: " + c.outcome);
    }
}

// A receiver that fails twice gets a third try, after growing pauses; one that never answers is
// given up after the third. Each failed try is one warning saying whether another follows.
TEST(ChangeNotifier, TriesThreeTimes) {
    {
        NoticeReceiver receiver({500, 500, 200});
        RecordedLog log;
        {
            // The receiver's secret in its user info, path and query: none of it in the log.
            const std::string url =
                receiver.Url("/hook/s3cr3t?auth=s3cr3t#s3cr3t").insert(7, "user:s3cr3t@");
            ChangeNotifier notifier({"", url, "{address}"}, log.Sink(), kQuick);
            notifier.Notify(Notice("203.0.113.7"));
            ASSERT_TRUE(log.WaitFor(3));
        }
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 3u);
        const std::string url = "notify_url http://127.0.0.1/... for home.example.net: ";
        EXPECT_EQ(lines[0].priority, LOG_WARNING);
        EXPECT_EQ(lines[0].message,
                  url + "try 1 of 3 failed: HTTP status 500; trying again in 10 ms");
        EXPECT_EQ(lines[1].message,
                  url + "try 2 of 3 failed: HTTP status 500; trying again in 20 ms");
        EXPECT_EQ(lines[2].priority, LOG_INFO);
        EXPECT_EQ(lines[2].message, "notify_url: delivered for home.example.net (status 200)");
        EXPECT_EQ(receiver.Requests().size(), 3u);
    }
    {
        NoticeReceiver silent;
        silent.Hold();
        RecordedLog log;
        {
            ChangeNotifier notifier({"", silent.Url("/hook"), ""}, log.Sink(), kQuick);
            notifier.Notify(Notice("203.0.113.7"));
            ASSERT_TRUE(log.WaitFor(3));
        }
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 3u);
        for (const LogLine& line : lines) {
            EXPECT_EQ(line.priority, LOG_WARNING);
            EXPECT_NE(line.message.find("timed out"), std::string::npos) << line.message;
        }
        EXPECT_NE(lines[0].message.find("try 1 of 3 failed"), std::string::npos);
        EXPECT_NE(lines[2].message.find("try 3 of 3 failed"), std::string::npos);
        EXPECT_TRUE(lines[2].message.ends_with("; given up")) << lines[2].message;
        EXPECT_EQ(silent.Requests().size(), 3u);
    }
}

// While a POST hangs, Notify returns at once; the changes wait in order, the oldest dropped past
// four with one line each, and the rest are told once the receiver answers.
TEST(ChangeNotifier, NotifyNeverWaitsAndKeepsOrder) {
    NoticeReceiver receiver;
    receiver.Hold();
    RecordedLog log;
    NoticeTimings timings = kQuick;
    // Far past the wait below: only Notify waiting on the POST would make the test see it.
    timings.postTimeout = 600s;
    ChangeNotifier notifier({"", receiver.Url("/hook"), "{address}"}, log.Sink(), timings);
    notifier.Notify(Notice("192.0.2.0"));
    ASSERT_TRUE(testing::WaitUntil([&] { return receiver.Requests().size() == 1; }));
    auto more = std::async(std::launch::async, [&] {
        for (int i = 1; i <= 6; ++i) {
            notifier.Notify(Notice("192.0.2." + std::to_string(i)));
        }
    });
    ASSERT_EQ(more.wait_for(60s), std::future_status::ready);
    EXPECT_EQ(receiver.Requests().size(), 1u);
    {
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(lines[0].priority, LOG_WARNING);
        EXPECT_EQ(lines[0].message, "changes for home.example.net pile up: the one to 192.0.2.1 "
                                    "at " +
                                        NoticeTime(1799146800) + " is not told");
        EXPECT_NE(lines[1].message.find("192.0.2.2"), std::string::npos);
    }
    receiver.Release();
    ASSERT_TRUE(log.WaitFor(7));
    std::vector<std::string> bodies;
    for (const NoticeReceiver::Request& request : receiver.Requests()) {
        bodies.push_back(request.body);
    }
    EXPECT_EQ(bodies, (std::vector<std::string>{"192.0.2.0", "192.0.2.3", "192.0.2.4", "192.0.2.5",
                                                "192.0.2.6"}));
}

// A certificate no system authority signed is refused, and the refusal logged.
TEST(ChangeNotifier, SelfSignedCertificateIsRefused) {
    NoticeReceiver receiver({}, NoticeReceiver::Transport::HttpsSelfSigned);
    RecordedLog log;
    NoticeTimings timings = kQuick;
    // The refusal comes at once; a busy machine must not make it a timeout instead.
    timings.postTimeout = 30s;
    {
        ChangeNotifier notifier({"", receiver.Url("/hook"), ""}, log.Sink(), timings);
        notifier.Notify(Notice("203.0.113.7"));
        ASSERT_TRUE(log.WaitFor(3));
    }
    const std::vector<LogLine> lines = log.Lines();
    ASSERT_EQ(lines.size(), 3u);
    for (const LogLine& line : lines) {
        EXPECT_EQ(line.priority, LOG_WARNING);
        EXPECT_NE(line.message.find("notify_url https://127.0.0.1/... for home.example.net"),
                  std::string::npos)
            << line.message;
        EXPECT_NE(line.message.find("certificate"), std::string::npos) << line.message;
    }
    EXPECT_TRUE(receiver.Requests().empty());
}

// The end of the notifier ends what runs: a program that ignores SIGTERM is killed and reaped,
// a hanging POST given up, what waits dropped.
TEST(ChangeNotifier, EndingItEndsWhatRuns) {
    {
        const testing::TemporaryFolder folder;
        const std::string pidFile = (folder.Path() / "pid").string();
        const std::string program =
            Script(folder, "trap '' TERM\necho $$ > '" + pidFile + ".new'\nmv '" + pidFile +
                               ".new' '" + pidFile + "'\nwhile :; do sleep 1; done\n");
        NoticeTimings timings = kQuick;
        timings.programLimit = std::chrono::hours(1);
        RecordedLog log;
        pid_t pid = 0;
        {
            ChangeNotifier notifier({program, "", ""}, log.Sink(), timings);
            notifier.Notify(Notice("203.0.113.7"));
            notifier.Notify(Notice("203.0.113.8"));
            ASSERT_TRUE(testing::WaitUntil([&] { return std::filesystem::exists(pidFile); }));
            std::ifstream(pidFile) >> pid;
        }
        EXPECT_TRUE(kill(pid, 0) != 0 && errno == ESRCH);
        const std::vector<LogLine> lines = log.Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].message,
                  "on_change " + program + " for home.example.net: ended as morvexd stops");
    }
    {
        NoticeReceiver receiver;
        receiver.Hold();
        RecordedLog log;
        NoticeTimings timings = kQuick;
        // Past the test's own time limit: only the cancel ends it in time.
        timings.postTimeout = 600s;
        {
            ChangeNotifier notifier({"", receiver.Url("/hook"), ""}, log.Sink(), timings);
            notifier.Notify(Notice("203.0.113.7"));
            ASSERT_TRUE(testing::WaitUntil([&] { return receiver.Requests().size() == 1; }));
        }
        EXPECT_TRUE(log.Lines().empty());
        EXPECT_EQ(receiver.Requests().size(), 1u);
    }
}

} // namespace
} // namespace morvex::daemon
