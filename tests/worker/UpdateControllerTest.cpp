#include "worker/UpdateController.h"

#include "RecordingDebugSink.h"
#include "RecordingDisplay.h"
#include "RecordingWindow.h"
#include "SteppedClock.h"
#include "TwoHostFixture.h"
#include "WaitUntil.h"
#include "service/ControlIds.h"
#include "worker/UpdateRunner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <thread>
#include <variant>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using standin::Fault;
using standin::FaultKind;

const std::string kHost = kTestHost;

bool IsUpdate(const standin::RequestRecord& record) {
    return record.path.starts_with("/api/dyndns/v2/update");
}

std::vector<std::string> StatusTexts(const RecordingDisplay& display) {
    std::vector<std::string> texts;
    for (const auto& change : display.Changes()) {
        if (change.control == IDC_STATUS) {
            // Leave out the timestamp and its two blanks.
            texts.push_back(std::get<std::string>(change.text).substr(21));
        }
    }
    return texts;
}

// The worker's own debug lines, without the reply bodies that the updates write in between.
std::vector<std::string> WorkerLines(const RecordingDebugSink& sink) {
    std::vector<std::string> lines;
    for (const auto& line : sink.Lines()) {
        if (line == "UpdateDynDNS ... " || line == "thread exit ..." || line == "kill thread..." ||
            line == "thread exit ok") {
            lines.push_back(line);
        }
    }
    return lines;
}

using Times = std::vector<SteppedClock::Span>;

// The machine sleeps this long under the waiting worker.
struct Sleep {
    SteppedClock::Span span;
};
// Something that happens to a running worker at a time of its clock.
struct Happening {
    SteppedClock::Span at;
    std::variant<CatchUpReason, Sleep> what;
};

class UpdateControllerTest : public TwoHostFixture {
protected:
    void SetUp() override {
        TwoHostFixture::SetUp();
        UseLiveHosts();
        m_window.m_tokenField = kFastToken;
        m_window.m_hostnameField = kHost;
    }

    std::vector<standin::RequestRecord> Updates() const {
        std::vector<standin::RequestRecord> updates;
        for (const auto& record : m_service.Requests()) {
            if (IsUpdate(record)) {
                updates.push_back(record);
            }
        }
        return updates;
    }

    bool WaitForUpdates(std::size_t count, std::chrono::milliseconds limit = 20s) {
        return WaitUntil([&] { return Updates().size() >= count; }, limit);
    }

    // The job the window's fields make, as the daemon's path takes it.
    UpdateJob FieldsJob() const {
        return {.token = m_window.m_tokenField, .hostname = m_window.m_hostnameField};
    }

    // Lets the stepped clock run `span` from now with `controller` started, then stops it: the
    // worker has then done all it had to do up to there.
    void RunFor(UpdateController& controller, SteppedClock::Span span) {
        m_clock.RunFor(span);
        controller.OnBnClickedStart();
        ASSERT_TRUE(WaitUntil([&] { return m_clock.Stalled(); }));
        controller.OnBnClickedStop();
    }

    // Starts the stepped worker (interval 30 s), lets each of `events` happen at its time on the
    // stepped clock, runs on to `end` and stops: the times of the updates made.
    Times RunSchedule(const std::vector<Happening>& events, SteppedClock::Span end) {
        m_window.m_tokenField = kSlowToken;
        m_clock.Restart();
        const auto start = m_clock.Now();
        const auto runTo = [&](SteppedClock::Span at) {
            m_clock.RunFor(at -
                           std::chrono::duration_cast<SteppedClock::Span>(m_clock.Now() - start));
            EXPECT_TRUE(WaitUntil([&] { return m_clock.Stalled(); }));
        };
        m_clock.RunFor(0ms);
        m_stepped.OnBnClickedStart();
        EXPECT_TRUE(WaitUntil([&] { return m_clock.Stalled(); }));
        for (const auto& event : events) {
            runTo(event.at);
            if (const auto* reason = std::get_if<CatchUpReason>(&event.what)) {
                m_stepped.CatchUp(*reason);
            } else {
                m_clock.Jump(std::get<Sleep>(event.what).span);
            }
        }
        runTo(end);
        m_stepped.OnBnClickedStop();
        return m_clock.CountTimes();
    }

    RecordingDebugSink m_sink;
    RecordingDisplay m_display;
    RecordingWindow m_window;
    // Its count is the updates begun, from the worker's own line before each.
    SteppedClock m_clock{[this] {
        const auto lines = m_sink.Lines();
        return static_cast<std::size_t>(
            std::count(lines.begin(), lines.end(), "UpdateDynDNS ... "));
    }};
    UpdateController m_controller{m_window, m_window, m_display};
    UpdateController m_stepped{m_window, m_window, m_display, m_clock};
};

TEST_F(UpdateControllerTest, QueryFirstThenUpdateAtOnceThenAtTheServicesInterval) {
    RunFor(m_stepped, 3500ms);
    EXPECT_EQ(m_window.m_stored,
              (std::vector<std::string>{"token=" + kFastToken, "hostname=" + kHost}));

    const auto requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 5U);
    EXPECT_FALSE(IsUpdate(requests[0])) << requests[0].path;
    EXPECT_EQ(m_clock.CountTimes(), (Times{0ms, 1000ms, 2000ms, 3000ms}));
    // The window's worker sleeps until its next update is due, as the daemon's does.
    EXPECT_EQ(m_clock.Waits(), (std::vector<std::pair<SteppedClock::Span, SteppedClock::Span>>{
                                   {0ms, 1000ms}, {1000ms, 2000ms}, {2000ms, 3000ms}}));
    const auto updates = Updates();
    EXPECT_EQ(m_stepped.PollInterval(), 1);
    EXPECT_EQ(m_window.m_running, (std::vector<bool>{true, false}));

    std::vector<std::string> expected(updates.size(), "UpdateDynDNS ... ");
    expected.insert(expected.end(), {"thread exit ...", "thread exit ok"});
    EXPECT_EQ(WorkerLines(m_sink), expected);
    const auto statuses = StatusTexts(m_display);
    EXPECT_EQ(std::count(statuses.begin(), statuses.end(), "同步成功"),
              static_cast<long>(updates.size()));
}

// The real clock and sleep keep the same schedule, within what a busy machine allows.
TEST_F(UpdateControllerTest, OnTheSteadyClockUpdatesComeAtTheServicesInterval) {
    m_controller.OnBnClickedStart();
    ASSERT_TRUE(WaitForUpdates(2));
    m_controller.OnBnClickedStop();
    const auto updates = Updates();
    EXPECT_GE(updates[1].received - updates[0].received, 900ms);
}

// An update that runs past the time of the next (interval 1 s, an answer after 1.5 s) is followed
// half a second after it ended, not at once.
TEST_F(UpdateControllerTest, AnUpdateLongerThanTheIntervalIsFollowedHalfASecondAfterItEnds) {
    // The account query is answered at once, the first update after 1.5 s.
    m_service.InjectFault({.kind = FaultKind::Delay, .delay = 0ms});
    m_service.InjectFault({.kind = FaultKind::Delay, .delay = 1500ms});
    m_controller.OnBnClickedStart();
    ASSERT_TRUE(WaitForUpdates(2));
    m_controller.OnBnClickedStop();
    const auto updates = Updates();
    EXPECT_GE(updates[1].received - updates[0].received, 2000ms);
}

TEST_F(UpdateControllerTest, IntervalIsKeptAcrossStopAndStartAndAFailedUpdateKeepsIt) {
    m_window.m_tokenField = kTwoSecondToken;
    RunFor(m_stepped, 0ms);
    EXPECT_EQ(Updates().size(), 1U);
    EXPECT_EQ(m_stepped.PollInterval(), 2);

    // The next worker's query and first update fail; its second update must come after the
    // interval kept from before (2 s), not after 30 s.
    m_service.ClearRequests();
    m_display.Clear();
    m_clock.Restart();
    m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 2);
    RunFor(m_stepped, 2500ms);

    EXPECT_EQ(m_clock.CountTimes(), (Times{0ms, 2000ms}));
    EXPECT_EQ(StatusTexts(m_display),
              (std::vector<std::string>{"请求失败: http response error 500",
                                        "同步失败: http response error 500", "同步成功"}));
}

// An interval of zero or less, then a service that fails every update at once: the worker must
// not hammer it, and keeps the interval as the service sent it.
TEST_F(UpdateControllerTest, IntervalOfZeroOrLessLeavesASecondBetweenUpdates) {
    for (const int timeval : {0, -30}) {
        m_service.ClearRequests();
        m_window.m_tokenField = kSlowToken;
        // The account query takes the first answer, the first update the second.
        m_service.InjectFault({.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok"})"});
        m_service.InjectFault(
            {.kind = FaultKind::Verbatim,
             .body = R"({"code":0,"desc":"ok","timeval":)" + std::to_string(timeval) + "}"});
        m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 50);
        m_clock.Restart();
        RunFor(m_stepped, 3500ms);
        m_service.ClearFaults();

        EXPECT_EQ(m_clock.CountTimes(), (Times{0ms, 1000ms, 2000ms, 3000ms}))
            << "timeval " << timeval;
        EXPECT_EQ(m_stepped.PollInterval(), timeval);
    }
}

TEST_F(UpdateControllerTest, StopWhileWaitingEndsTheWorkerWithinHalfASecond) {
    m_window.m_tokenField = kSlowToken;
    m_controller.OnBnClickedStart();
    ASSERT_TRUE(WaitForUpdates(1));
    std::this_thread::sleep_for(300ms);
    const auto before = Clock::now();
    m_controller.OnBnClickedStop();
    EXPECT_LT(Clock::now() - before, 1500ms);
    EXPECT_EQ(WorkerLines(m_sink),
              (std::vector<std::string>{"UpdateDynDNS ... ", "thread exit ...", "thread exit ok"}));
    EXPECT_EQ(m_window.m_running, (std::vector<bool>{true, false}));
}

TEST_F(UpdateControllerTest, WorkerGivenUpOnDuringAHungRequestChangesNothingAfterwards) {
    m_controller.OnBnClickedStart();
    // The first update answered in full, so the faults below go to the next one.
    ASSERT_TRUE(WaitUntil([&] { return !StatusTexts(m_display).empty(); }));
    // The next update hangs on both hosts: about ten seconds in all.
    m_service.InjectFault({.kind = FaultKind::Hang}, 2);
    const auto requestsBefore = m_service.Requests().size();
    ASSERT_TRUE(WaitUntil([&] { return m_service.Requests().size() > requestsBefore; }));

    const auto before = Clock::now();
    m_controller.OnBnClickedStop();
    EXPECT_GE(Clock::now() - before, 4900ms);
    const auto lines = WorkerLines(m_sink);
    ASSERT_GE(lines.size(), 2U);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 2, lines.end()),
              (std::vector<std::string>{"kill thread...", "thread exit ok"}));
    EXPECT_EQ(m_window.m_running, (std::vector<bool>{true, false}));
    EXPECT_TRUE(m_controller.GaveUpOnWorker());

    // Stop again, as when the window ends right after: the worker is cut off already, so this
    // Stop neither waits nor fails.
    const auto again = Clock::now();
    m_controller.OnBnClickedStop();
    EXPECT_LT(Clock::now() - again, 2500ms);
    EXPECT_EQ(WorkerLines(m_sink).back(), "thread exit ok");
    EXPECT_EQ(m_window.m_running, (std::vector<bool>{true, false, false}));

    // A new Start is not refused; its requests wait for the hung one to end.
    const auto changesAtStop = m_display.Changes().size();
    m_window.m_tokenField = kSlowToken;
    m_controller.OnBnClickedStart();
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto statuses = StatusTexts(m_display);
            return std::count(statuses.begin(), statuses.end(), "同步成功") >= 2;
        },
        40s));
    m_controller.OnBnClickedStop();

    // Nothing of the abandoned worker arrived: no time-out text, and the interval is the one the
    // new worker took.
    const auto statuses = StatusTexts(m_display);
    EXPECT_EQ(std::count_if(statuses.begin(), statuses.end(),
                            [](const std::string& s) { return s.find("Timeout") != s.npos; }),
              0);
    EXPECT_GT(m_display.Changes().size(), changesAtStop);
    EXPECT_EQ(m_controller.PollInterval(), 30);
    EXPECT_EQ(m_window.m_running, (std::vector<bool>{true, false, false, true, false}));
}

TEST_F(UpdateControllerTest, AStartThatReplacesAWorkerStuckInARequestRecordsItAsGivenUpOn) {
    m_controller.OnBnClickedStart();
    ASSERT_TRUE(WaitUntil([&] { return !StatusTexts(m_display).empty(); }));
    m_service.InjectFault({.kind = FaultKind::Hang}, 2);
    const auto requestsBefore = m_service.Requests().size();
    ASSERT_TRUE(WaitUntil([&] { return m_service.Requests().size() > requestsBefore; }));

    // A second Start without a Stop, as no button allows today: the stuck worker is cut off, and
    // the window's end must know it may not tear down the request state under it.
    m_controller.OnBnClickedStart();
    EXPECT_TRUE(m_controller.GaveUpOnWorker());
    m_controller.OnBnClickedStop();
    // The cut-off worker ends once its request has timed out on both hosts; it writes to the
    // fixture's debug sink until then, so the test waits for its last line.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const auto lines = WorkerLines(m_sink);
            return std::count(lines.begin(), lines.end(), "thread exit ...") >= 2;
        },
        40s));
}

TEST_F(UpdateControllerTest, StartChecksTheFieldsAndStoresWhatItMust) {
    struct Case {
        std::string token;
        std::string hostname;
        std::vector<std::string> messages;
        std::vector<std::string> stored;
        bool starts;
    };
    const Case cases[] = {
        {"", kHost, {"请输入TOKEN."}, {"token="}, false},
        {"", "", {"请输入TOKEN."}, {"token="}, false},
        {kSlowToken, "", {"请输入域名."}, {"hostname="}, false},
        {" ", " ", {}, {"token= ", "hostname= "}, true},
    };
    for (const auto& c : cases) {
        RecordingWindow window;
        window.m_tokenField = c.token;
        window.m_hostnameField = c.hostname;
        UpdateController controller(window, window, m_display);
        controller.OnBnClickedStart();
        EXPECT_EQ(window.m_messages, c.messages) << c.token << "|" << c.hostname;
        EXPECT_EQ(window.m_stored, c.stored) << c.token << "|" << c.hostname;
        EXPECT_EQ(window.m_running, c.starts ? std::vector<bool>{true} : std::vector<bool>{});
        controller.OnBnClickedStop();
    }
}

TEST_F(UpdateControllerTest, AutoStartNeedsBothStoredValues) {
    m_window.m_tokenField = kSlowToken;
    m_controller.AutoStart("", kHost);
    m_controller.AutoStart(kSlowToken, "");
    EXPECT_TRUE(m_window.m_running.empty());
    m_controller.AutoStart(kSlowToken, kHost);
    EXPECT_EQ(m_window.m_running, std::vector<bool>{true});
    ASSERT_TRUE(WaitForUpdates(1));
    m_controller.OnBnClickedStop();
}

TEST_F(UpdateControllerTest, StopWithNoWorkerEndsAtOnce) {
    m_controller.OnBnClickedStop();
    EXPECT_EQ(WorkerLines(m_sink), std::vector<std::string>{"thread exit ok"});
    EXPECT_EQ(m_window.m_running, std::vector<bool>{false});
}

TEST_F(UpdateControllerTest, HourlyQueryRunsOnTheCallingThread) {
    m_controller.OnHourlyTimer(kSlowToken, kHost);
    // Shown before the call returns: the display was asked on this thread.
    ASSERT_EQ(m_display.Changes().size(), 2U);
    EXPECT_EQ(m_display.Changes()[0].control, IDC_LEVEL);
    EXPECT_EQ(m_display.Changes()[1].control, IDC_EXPIRY);
    m_controller.OnHourlyTimer("", "");
    EXPECT_EQ(StatusTexts(m_display),
              std::vector<std::string>{"请求失败: 请检查TOKEN、域名是否输入正确"});
}

// The daemon's worker waits for its next update in one piece: it keeps the same schedule, and a
// Stop wakes it at once instead of at the next update 30 s later.
TEST_F(UpdateControllerTest, WaitingUntilDueKeepsTheSchedule) {
    DisplayReport report(m_display);
    UpdateRunner runner(report, m_clock);
    m_clock.RunFor(3500ms);
    ASSERT_TRUE(runner.Start(FieldsJob()));
    ASSERT_TRUE(WaitUntil([&] { return m_clock.Stalled(); }));
    EXPECT_TRUE(runner.Stop(UpdateController::kStopWait));
    EXPECT_EQ(m_clock.CountTimes(), (Times{0ms, 1000ms, 2000ms, 3000ms}));
    EXPECT_EQ(m_clock.Waits(), (std::vector<std::pair<SteppedClock::Span, SteppedClock::Span>>{
                                   {0ms, 1000ms}, {1000ms, 2000ms}, {2000ms, 3000ms}}));
    EXPECT_EQ(runner.PollInterval(), 1);
}

TEST_F(UpdateControllerTest, WaitingUntilDueStopWakesTheWorker) {
    DisplayReport report(m_display);
    UpdateRunner runner(report);
    m_window.m_tokenField = kSlowToken;
    ASSERT_TRUE(runner.Start(FieldsJob()));
    ASSERT_TRUE(WaitForUpdates(1));
    std::this_thread::sleep_for(300ms);
    const auto before = Clock::now();
    EXPECT_TRUE(runner.Stop(UpdateController::kStopWait));
    EXPECT_LT(Clock::now() - before, 10s) << "the worker slept on to its next update";
    EXPECT_FALSE(runner.GaveUpOnWorker());
    EXPECT_EQ(Updates().size(), 1U);
    const auto lines = WorkerLines(m_sink);
    EXPECT_EQ(lines.back(), "thread exit ...");
}

// However long the interval the service asks for, both front ends' workers sleep through it in one
// wait, and Stop wakes them there: a Stop that waited for the next update would give up after its
// five seconds instead.
TEST_F(UpdateControllerTest, StopEndsAWorkerWaitingOutALongInterval) {
    DisplayReport report(m_display);
    UpdateRunner daemonLike(report);
    for (const bool window : {true, false}) {
        m_service.ClearRequests();
        // The account query takes the first answer, the first update the second.
        m_service.InjectFault({.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok"})"});
        m_service.InjectFault(
            {.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok","timeval":3600})"});
        if (window) {
            m_controller.OnBnClickedStart();
        } else {
            ASSERT_TRUE(daemonLike.Start(FieldsJob()));
        }
        const auto interval = [&] {
            return window ? m_controller.PollInterval() : daemonLike.PollInterval();
        };
        ASSERT_TRUE(WaitUntil([&] { return interval() == 3600; }));
        std::this_thread::sleep_for(300ms);
        const auto before = Clock::now();
        if (window) {
            m_controller.OnBnClickedStop();
        } else {
            EXPECT_TRUE(daemonLike.Stop(UpdateController::kStopWait));
        }
        EXPECT_LT(Clock::now() - before, 10s) << "the worker slept on towards its next update";
        EXPECT_FALSE(window ? m_controller.GaveUpOnWorker() : daemonLike.GaveUpOnWorker());
        EXPECT_EQ(Updates().size(), 1U);
        const auto lines = WorkerLines(m_sink);
        EXPECT_EQ(lines.end()[window ? -2 : -1], "thread exit ...");
    }
}

// With the service's interval at 30 s: when catch-ups and sleep bring the updates forward, and
// what keeps them apart.
TEST_F(UpdateControllerTest, CatchUpsAndSleepBringTheNextUpdateForwardWithinTheirSpacing) {
    constexpr auto kRequest = CatchUpReason::kRequest;
    constexpr auto kNetworkChange = CatchUpReason::kNetworkChange;
    constexpr auto kResume = CatchUpReason::kResume;
    struct Case {
        const char* name;
        std::vector<Happening> events;
        SteppedClock::Span end;
        Times updates;
    };
    const Case cases[] = {
        {"a request makes the update now, and the interval counts from it",
         {{12s, kRequest}},
         50s,
         {0s, 12s, 42s}},
        {"a request right after an update waits out the shortest interval",
         {{0s, kRequest}},
         35s,
         {0s, 1s, 31s}},
        {"a network change gives the network time to settle",
         {{12s, kNetworkChange}},
         50s,
         {0s, 15s, 45s}},
        {"a resume gives the network time to settle", {{12s, kResume}}, 50s, {0s, 15s, 45s}},
        {"a network change right after an update keeps the events' spacing",
         {{2s, kNetworkChange}},
         45s,
         {0s, 10s, 40s}},
        {"a burst of changes makes one update",
         {{12s, kNetworkChange}, {13s, kNetworkChange}, {13s, kResume}, {14s, kNetworkChange}},
         50s,
         {0s, 15s, 45s}},
        {"a change after a catch-up waits out the events' spacing",
         {{12s, kNetworkChange}, {16s, kNetworkChange}},
         60s,
         {0s, 15s, 25s, 55s}},
        {"a request is not held back by the events' spacing",
         {{12s, kNetworkChange}, {17s, kRequest}},
         50s,
         {0s, 15s, 17s, 47s}},
        {"a change still settling when the interval's update begins is owed after it",
         {{28s, kNetworkChange}},
         75s,
         {0s, 30s, 40s, 70s}},
        {"an update that fell due during sleep is made once the network has settled",
         {{20s, Sleep{100s}}},
         160s,
         {0s, 123s, 153s}},
        {"a sleep that ends before the update is due changes nothing",
         {{10s, Sleep{5s}}},
         65s,
         {0s, 30s, 60s}},
        {"an update due just after waking waits for the network too",
         {{25s, Sleep{3s}}},
         65s,
         {0s, 31s, 61s}},
        {"the resume at wake-up asks for the update that fell due during sleep, no second one",
         {{20s, Sleep{100s}}, {120s, kResume}},
         165s,
         {0s, 123s, 153s}},
        {"a resume a moment after waking is the same wake-up",
         {{20s, Sleep{100s}}, {122s, kResume}},
         165s,
         {0s, 123s, 153s}},
        {"a resume after the wake-up's update is served by it",
         {{20s, Sleep{100s}}, {127s, kResume}},
         165s,
         {0s, 123s, 153s}},
        {"a resume after a sleep with nothing due gives the network time to settle",
         {{10s, Sleep{5s}}, {15s, kResume}},
         60s,
         {0s, 18s, 48s}},
        {"a network change from before the sleep waits for the network after waking",
         {{19s, kNetworkChange}, {20s, Sleep{100s}}},
         160s,
         {0s, 123s, 153s}},
        {"a request after waking is made at once",
         {{20s, Sleep{100s}}, {121s, kRequest}},
         160s,
         {0s, 121s, 151s}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RunSchedule(c.events, c.end), c.updates) << c.name;
    }
}

// The wait stands still while the machine sleeps: however far off the next update is, an idle
// worker looks at its clocks again every 7.5 s, so that it notices a wake-up soon, and no more
// than 8 times a minute.
TEST_F(UpdateControllerTest, AnIdleWorkerLooksAtItsClocksEightTimesAMinute) {
    // The account query takes the first answer, the first update the second.
    m_service.InjectFault({.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok"})"});
    m_service.InjectFault(
        {.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok","timeval":3600})"});
    m_clock.Restart();
    RunFor(m_stepped, 60s);
    EXPECT_EQ(m_clock.CountTimes(), Times{0ms});
    std::vector<std::pair<SteppedClock::Span, SteppedClock::Span>> waits;
    for (SteppedClock::Span from = 0ms; from < 60s; from += 7500ms) {
        waits.emplace_back(from, from + 7500ms);
    }
    EXPECT_EQ(m_clock.Waits(), waits);
}

TEST_F(UpdateControllerTest, CatchUpWithNoWorkerRunningDoesNothing) {
    const CatchUpReason reasons[] = {CatchUpReason::kRequest, CatchUpReason::kNetworkChange,
                                     CatchUpReason::kResume};
    for (const auto reason : reasons) {
        EXPECT_FALSE(m_stepped.CatchUp(reason)) << "never started";
    }
    m_window.m_tokenField = kSlowToken;
    RunFor(m_stepped, 0ms);
    for (const auto reason : reasons) {
        EXPECT_FALSE(m_stepped.CatchUp(reason)) << "stopped";
    }
    m_clock.RunFor(60s);
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(Updates().size(), 1U);
}

// A second catch-up of a kind already pending asks for nothing new, so a front end says once why
// an update comes early.
TEST_F(UpdateControllerTest, CatchUpTellsWhetherItAskedForSomethingNew) {
    m_window.m_tokenField = kSlowToken;
    m_clock.RunFor(0ms);
    m_stepped.OnBnClickedStart();
    ASSERT_TRUE(WaitUntil([&] { return m_clock.Stalled(); }));
    EXPECT_TRUE(m_stepped.CatchUp(CatchUpReason::kNetworkChange));
    EXPECT_FALSE(m_stepped.CatchUp(CatchUpReason::kResume));
    EXPECT_TRUE(m_stepped.CatchUp(CatchUpReason::kRequest));
    EXPECT_FALSE(m_stepped.CatchUp(CatchUpReason::kRequest));
    m_stepped.OnBnClickedStop();
}

// On the real clock a catch-up wakes both front ends' workers in the middle of a long interval.
TEST_F(UpdateControllerTest, RequestWakesAWorkerWaitingOutALongInterval) {
    DisplayReport report(m_display);
    UpdateRunner daemonLike(report);
    for (const bool window : {true, false}) {
        m_service.ClearRequests();
        m_service.InjectFault({.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok"})"});
        m_service.InjectFault(
            {.kind = FaultKind::Verbatim, .body = R"({"code":0,"desc":"ok","timeval":3600})"});
        if (window) {
            m_controller.OnBnClickedStart();
        } else {
            ASSERT_TRUE(daemonLike.Start(FieldsJob()));
        }
        ASSERT_TRUE(WaitUntil([&] {
            return (window ? m_controller.PollInterval() : daemonLike.PollInterval()) == 3600;
        }));
        std::this_thread::sleep_for(1200ms);
        EXPECT_TRUE(window ? m_controller.CatchUp(CatchUpReason::kRequest)
                           : daemonLike.CatchUp(CatchUpReason::kRequest));
        EXPECT_TRUE(WaitForUpdates(2)) << "the worker slept on towards its next update";
        if (window) {
            m_controller.OnBnClickedStop();
        } else {
            daemonLike.Stop(UpdateController::kStopWait);
        }
        EXPECT_EQ(Updates().size(), 2U);
    }
}

} // namespace
} // namespace morvex::testing
