#include "OutputCapture.h"
#include "TwoHostFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace morvex::testing {
namespace {

using standin::Fault;
using standin::FaultKind;
using namespace std::chrono_literals;

// What HttpGet gives back, with `ok` derived from `end`. An `error` that is not empty does not
// mean failure: it can hold the first host's failure after the second one answered.
struct Outcome {
    RequestEnd end = RequestEnd::kNotMade;
    bool ok = false;
    std::string reply;
    std::string error;
};

// Each call starts with empty strings, so nothing of an earlier reply or error can show up in the
// result.
Outcome Get(const std::string& path = kStatusPath, const std::atomic<bool>* stop = nullptr) {
    Outcome outcome;
    outcome.end = HttpGet(path, outcome.reply, outcome.error, stop);
    outcome.ok = outcome.end == RequestEnd::kAnswered;
    return outcome;
}

// Searches on from one character past each match. That is enough because the marker cannot overlap
// itself: two in a row, 12 characters each, are found at 0 and 12.
std::size_t CountReplyLines(const std::string& captured) {
    std::size_t lines = 0;
    for (std::size_t at = 0; (at = captured.find("----->reply\n", at)) != std::string::npos;
         at += 1) {
        ++lines;
    }
    return lines;
}

class HttpGetTest : public TwoHostFixture {
protected:
    // Starts a request that the stand-in answers only after `slow`, on a thread of its own, and
    // returns once the stand-in has it: the next caller has to wait for it.
    std::thread StartASlowRequest(Outcome& outcome, std::chrono::milliseconds slow) {
        m_service.InjectFault({.kind = FaultKind::Delay, .delay = slow});
        // The thread writes to the caller's `outcome`, so the caller must keep it alive and join
        // the thread before reading it.
        std::thread caller([&outcome] { outcome = Get(); });
        // Any recorded request ends this loop, so the record must be empty on entry.
        while (m_service.Requests().empty()) {
            std::this_thread::sleep_for(5ms);
        }
        return caller;
    }
};

// The cursor starts at 1, so a request that began at the first host regardless would be caught.
TEST_F(HttpGetTest, AnswerFromTheHostUnderTheCursorLeavesTheCursorThere) {
    PointCursorAt(1);
    UseLiveHosts();
    const Outcome first = Get();
    const Outcome second = Get();
    ASSERT_TRUE(first.ok) << first.error;
    EXPECT_NE(first.reply.find("\"code\":0"), std::string::npos) << first.reply;
    EXPECT_EQ(AskedListeners(), (std::vector{Listener(1), Listener(1)}));
}

TEST_F(HttpGetTest, FailsOverInBothDirectionsAndLaterCallsStartAtTheHostThatAnswered) {
    PointCursorAt(0);
    // A refused connection never reaches a listener, so the list holds only requests that were
    // answered. The second call, with both hosts live, shows by its listener where the cursor was
    // left.
    UseHosts(Refusing(0), Live(1));
    ASSERT_TRUE(Get().ok);
    UseLiveHosts();
    ASSERT_TRUE(Get().ok);
    EXPECT_EQ(AskedListeners(), (std::vector{Listener(1), Listener(1)}));

    // The cursor now stands at 1, and the same is tried the other way: host 1 refuses and the
    // search wraps round to 0. Clearing the record lets the last check see this half alone.
    m_service.ClearRequests();
    UseHosts(Live(0), Refusing(1));
    ASSERT_TRUE(Get().ok);
    UseLiveHosts();
    ASSERT_TRUE(Get().ok);
    EXPECT_EQ(AskedListeners(), (std::vector{Listener(0), Listener(0)}));
}

TEST_F(HttpGetTest, BothHostsDownGiveTheSecondFailureAndTheNextCallStartsAtTheSameHost) {
    struct Case {
        bool unresolvableFirst;
        const char* expected;
    };
    // The two hosts fail with different texts, so the text tells whose failure was kept: with the
    // unresolvable host first, the refusing one comes second and its text is expected.
    for (const Case c :
         {Case{true, "Couldn't connect to server"}, Case{false, "Couldn't resolve host name"}}) {
        PointCursorAt(0);
        const ServiceHost unresolvable = Unresolvable();
        const ServiceHost refusing = Refusing(1);
        if (c.unresolvableFirst) {
            UseHosts(unresolvable, refusing);
        } else {
            UseHosts(refusing, unresolvable);
        }
        const Outcome outcome = Get();
        EXPECT_EQ(outcome.end, RequestEnd::kNoAnswer);
        EXPECT_EQ(outcome.error, c.expected);
        // Back at 0 and not left at 1, unlike after a second host that answers with an error
        // status.
        EXPECT_EQ(CursorPosition(), 0);
    }
}

// What the user reads for each way a transfer can break: libcurl's texts, on every system. The
// first host refuses, so the second host's failure is the one reported.
TEST_F(HttpGetTest, EachKindOfBrokenTransferHasItsOwnText) {
    struct Case {
        const char* name;
        Fault fault;
        const char* error;
    };
    const Case cases[] = {
        {"closed before the declared length",
         {.kind = FaultKind::CloseMidBody},
         "Transferred a partial file"},
        {"no answer", {.kind = FaultKind::Hang}, "Timeout was reached"},
        {"half the body, then nothing", {.kind = FaultKind::PartThenHang}, "Timeout was reached"},
        // Each pause is shorter than the limit, all of them together longer: 5 s is for the
        // whole transfer.
        {"pieces past the limit in all",
         {.kind = FaultKind::Pieces, .delay = 3s, .pieces = 3},
         "Timeout was reached"},
    };
    for (const Case& c : cases) {
        PointCursorAt(0);
        UseHosts(Refusing(0), Live(1));
        // One fault, for host 1 only: host 0 refuses the connection and never gets as far as a
        // fault.
        m_service.InjectFault(c.fault, 1, Listener(1));
        const Outcome outcome = Get();
        EXPECT_EQ(outcome.end, RequestEnd::kNoAnswer) << c.name;
        EXPECT_EQ(outcome.error, c.error) << c.name;
        // A fault not used up would otherwise act in the next case.
        m_service.ClearFaults();
    }
}

TEST_F(HttpGetTest, StatusOtherThan200FailsWithoutMovingOnOrMovingTheCursor) {
    PointCursorAt(0);
    // Both hosts are live, so a wrong move to the second would succeed and show in the listeners
    // asked.
    UseLiveHosts();
    m_service.InjectFault({.kind = FaultKind::Status, .status = 404}, 1, Listener(0));
    const Outcome outcome = Get();
    EXPECT_EQ(outcome.end, RequestEnd::kErrorStatus) << "a host did answer";
    EXPECT_EQ(outcome.error, "http response error 404");
    EXPECT_EQ(AskedListeners(), std::vector{Listener(0)});
    EXPECT_EQ(CursorPosition(), 0);
}

// The refusal at host 0 moves the cursor to 1; the 500 moves it no further, because that host did
// answer.
TEST_F(HttpGetTest, SecondHostAnswering500FailsAfterOneMoveOfTheCursor) {
    PointCursorAt(0);
    UseHosts(Refusing(0), Live(1));
    m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 1, Listener(1));
    const Outcome outcome = Get();
    EXPECT_EQ(outcome.end, RequestEnd::kErrorStatus) << "a host did answer";
    EXPECT_EQ(outcome.error, "http response error 500");
    EXPECT_EQ(CursorPosition(), 1);
}

TEST_F(HttpGetTest, EmptyBodyWith200IsAnAnswer) {
    UseLiveHosts();
    m_service.InjectFault({.kind = FaultKind::Verbatim, .status = 200, .body = ""});
    OutputCapture capture(1);
    const Outcome outcome = Get();
    // Finish comes before the checks because GoogleTest writes its failures to stdout too, the
    // stream captured here.
    const std::string out = capture.Finish();
    EXPECT_TRUE(outcome.ok) << outcome.error;
    EXPECT_EQ(outcome.reply, "");
    // A line stands for a delivery of body bytes, so an empty body prints none.
    EXPECT_EQ(CountReplyLines(out), 0U);
}

TEST_F(HttpGetTest, BodyInThreePiecesIsJoinedInOrderWithOneLinePerDelivery) {
    UseLiveHosts();
    const Outcome whole = Get();
    ASSERT_TRUE(whole.ok);

    // The pauses keep the pieces from arriving together, which could give fewer than three
    // deliveries.
    m_service.InjectFault({.kind = FaultKind::Pieces, .delay = 100ms, .pieces = 3});
    OutputCapture capture(1);
    const Outcome pieces = Get();
    const std::string out = capture.Finish();
    ASSERT_TRUE(pieces.ok) << pieces.error;
    EXPECT_EQ(pieces.reply, whole.reply);
    EXPECT_EQ(CountReplyLines(out), 3U) << out;
    // Nothing else may go to stdout during the request, the reply's own text included.
    EXPECT_EQ(out, "----->reply\n----->reply\n----->reply\n");
}

TEST_F(HttpGetTest, TimedOutPartialBodyIsDroppedForTheOtherHostsAnswer) {
    PointCursorAt(0);
    UseLiveHosts();
    // Host 0 answers this one, so the cursor stays at 0 and the fault below hits the first host
    // asked.
    const Outcome whole = Get();
    m_service.InjectFault({.kind = FaultKind::PartThenHang}, 1, Listener(0));
    const Outcome outcome = Get();
    ASSERT_TRUE(outcome.ok) << outcome.error;
    // Part of a body came from host 0 before the timeout. Were it kept, it would stand in front of
    // the second host's answer.
    EXPECT_EQ(outcome.reply, whole.reply);
    EXPECT_EQ(CursorPosition(), 1);
}

TEST_F(HttpGetTest, SecondCallerStartsOnlyAfterTheFirstReturned) {
    UseLiveHosts();
    constexpr auto kSlow = 600ms;
    Outcome first;
    std::thread firstCaller = StartASlowRequest(first, kSlow);
    const Outcome second = Get();
    firstCaller.join();

    ASSERT_TRUE(first.ok);
    ASSERT_TRUE(second.ok);
    const auto records = m_service.Requests();
    ASSERT_EQ(records.size(), 2U);
    // The first answer is held back for 600 ms. A second request sent in parallel would arrive
    // soon after the first, so a gap of at least 600 ms shows that it waited.
    EXPECT_GE(records[1].received - records[0].received, kSlow);
}

// A caller told to stop while it waits for the request before it makes none of its own once its
// turn comes; the request under way is left as it is. A stop flag that is not set changes nothing.
TEST_F(HttpGetTest, ACallerStoppedWhileItWaitsMakesNoRequest) {
    UseLiveHosts();
    Outcome first;
    std::thread firstCaller = StartASlowRequest(first, 600ms);
    std::atomic<bool> stop{false};
    Outcome second;
    std::thread secondCaller([&] { second = Get(kStatusPath, &stop); });
    std::this_thread::sleep_for(100ms); // well inside the first request
    // Must be set while the first request is still running, or the second caller would already
    // have had its turn.
    stop = true;
    secondCaller.join();
    firstCaller.join();

    EXPECT_TRUE(first.ok) << first.error;
    EXPECT_EQ(second.end, RequestEnd::kNotMade);
    EXPECT_EQ(m_service.Requests().size(), 1U);

    const std::atomic<bool> going{false};
    EXPECT_TRUE(Get(kStatusPath, &going).ok);
    EXPECT_EQ(m_service.Requests().size(), 2U);
}

TEST_F(HttpGetTest, ReplyIsCappedAtOneMebibyteAndAnOversizedOneFailsOver) {
    struct Case {
        std::size_t size;
        // How many requests get the oversized body: 1 affects only the first host asked, 2 affects
        // both.
        int oversizedHosts;
        bool ok;
        // 0 stands for the size of an ordinary answer, taken from `whole`.
        std::size_t replySize;
        const char* error;
    };
    const std::size_t mib = kMaxReplyBytes;
    // The limit itself is allowed: 1 MiB passes and one byte more fails over. That second case
    // succeeds at the other host, yet `error` still holds the first host's text.
    for (const Case c : {Case{mib, 1, true, mib, ""}, Case{mib + 1, 1, true, 0, kReplyTooLargeText},
                         Case{4 * mib, 2, false, 0, kReplyTooLargeText}}) {
        PointCursorAt(0);
        UseLiveHosts();
        const Outcome whole = Get();
        m_service.InjectFault({.kind = FaultKind::Oversized, .size = c.size}, c.oversizedHosts);
        const Outcome outcome = Get();
        EXPECT_EQ(outcome.ok, c.ok) << c.size;
        EXPECT_EQ(outcome.error, c.error) << c.size;
        if (c.ok) {
            EXPECT_EQ(outcome.reply.size(), c.replySize == 0 ? whole.reply.size() : c.replySize);
        }
        // Holds for a failed call too: a body of 4 MiB must not be gathered past the limit.
        EXPECT_LE(outcome.reply.size(), mib);
        m_service.ClearFaults();
    }
}

} // namespace
} // namespace morvex::testing
