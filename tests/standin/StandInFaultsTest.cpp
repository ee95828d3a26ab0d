// Injected faults: how each shapes the answer, which requests get them, and Stop releasing them.
#include "StandInFixture.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <chrono>
#include <functional>
#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Each round queues one fault and makes one request, which uses the fault up, so no case sees the
// fault of another.
TEST_F(StandInServiceTest, FaultsShapeTheAnswer) {
    struct Case {
        std::string name;
        Fault fault;
        int status;
        std::function<void(const std::string& body, const std::string& normal)> check;
        // A lower bound only, since a loaded machine may take longer. For the pieces case it is
        // 120 ms: three pieces have two gaps of 60 ms between them.
        std::chrono::milliseconds takesAtLeast{0};
    };
    // For faults that leave the body alone. The 503 case uses it too: that fault changes the
    // status but still sends the usual JSON.
    const auto isNormal = [](const std::string& body, const std::string& normal) {
        EXPECT_EQ(body, normal);
    };
    const Case cases[] = {
        {"status", {.kind = FaultKind::Status, .status = 503}, 503, isNormal},
        {"verbatim",
         {.kind = FaultKind::Verbatim, .status = 202, .body = R"({"code":7,"desc":"odd"})"},
         202,
         [](const std::string& body, const std::string&) {
             EXPECT_EQ(body, R"({"code":7,"desc":"odd"})");
         }},
        {"not json",
         {.kind = FaultKind::NotJson},
         200,
         [](const std::string& body, const std::string&) {
             EXPECT_FALSE(body.empty());
             // accept() only reports whether the text parses; parse() would throw here.
             EXPECT_FALSE(Json::accept(body));
         }},
        {"oversized",
         {.kind = FaultKind::Oversized, .size = 300'000},
         200,
         [](const std::string& body, const std::string&) {
             EXPECT_EQ(body.size(), 300'000u);
             // Searching backwards from position 0 can match only at the start, so this is a test
             // for the prefix. The answer begins like a real success and is then filled up to the
             // size asked for.
             EXPECT_EQ(body.rfind(R"({"code":0,)", 0), 0u);
         }},
        {"oversized smaller than its start",
         {.kind = FaultKind::Oversized, .size = 5},
         200,
         [](const std::string& body, const std::string&) { EXPECT_EQ(body.size(), 5u); }},
        {"delay", {.kind = FaultKind::Delay, .delay = 250ms}, 200, isNormal, 250ms},
        {"pieces", {.kind = FaultKind::Pieces, .delay = 60ms, .pieces = 3}, 200, isNormal, 120ms},
    };
    // Fetched before any fault is queued, as this request would otherwise take the fault.
    // NormalUpdateBody gives an empty string when no answer came, and the comparisons below would
    // then mean nothing.
    const std::string normal = NormalUpdateBody();
    ASSERT_FALSE(normal.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.InjectFault(c.fault);
        const auto start = Clock::now();
        const auto result = Get(Query(kUpdate, "demo-token", "a.example.org"));
        const auto took = Clock::now() - start;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        c.check(result->body, normal);
        EXPECT_GE(took, c.takesAtLeast);
        // The log shows the status that was really sent, not the one the request would have had
        // without the fault.
        EXPECT_EQ(m_service.Requests().back().status, c.status);
    }
}

// Four pieces with 100 ms between them leave three gaps, hence the 300 ms expected at the end.
TEST_F(StandInServiceTest, PiecesArriveSeparately) {
    const std::string normal = NormalUpdateBody();
    m_service.InjectFault({.kind = FaultKind::Pieces, .delay = 100ms, .pieces = 4});
    std::vector<std::string> deliveries;
    const auto start = Clock::now();
    // With a content receiver httplib hands the body to the callback and leaves result->body
    // empty, so the test joins the deliveries itself. Returning false would cancel the transfer.
    const auto result = Client().Get(Query(kUpdate, "demo-token", "a.example.org"),
                                     [&](const char* data, std::size_t size) {
                                         deliveries.emplace_back(data, size);
                                         return true;
                                     });
    const auto took = Clock::now() - start;
    ASSERT_TRUE(result);
    std::string joined;
    for (const std::string& piece : deliveries) {
        joined += piece;
    }
    EXPECT_EQ(joined, normal);
    // A busy machine may let two pieces meet in the client's buffer; it cannot merge them all.
    EXPECT_GE(deliveries.size(), 2u);
    EXPECT_GE(took, 300ms);
}

TEST_F(StandInServiceTest, CutShortAnswersSendHalfTheBodyAndAreLoggedUnanswered) {
    struct Case {
        std::string name;
        FaultKind kind;
        // When the service closes the connection, that ends the wait and the long limit is just a
        // bound. When it hangs, this timeout is what ends the request, so it is kept short.
        std::chrono::milliseconds clientWaits; // for the rest of the body
    };
    const Case cases[] = {
        {"close mid body", FaultKind::CloseMidBody, kPatience},
        {"part then hang", FaultKind::PartThenHang, 1s}, // the hang lasts until Stop
    };
    const std::string normal = NormalUpdateBody();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.InjectFault({.kind = c.kind});
        auto client = Client();
        // Replaces the kPatience limit that Client() has set.
        client.set_read_timeout(c.clientWaits);
        std::string received;
        const auto result = client.Get(Query(kUpdate, "demo-token", "a.example.org"),
                                       [&](const char* data, std::size_t size) {
                                           received.append(data, size);
                                           return true;
                                       });
        // Both faults make the request fail as a whole, yet the bytes that came before the failure
        // have already gone through the callback.
        EXPECT_FALSE(result);
        // The division rounds down: a body of 75 bytes would be cut after 37.
        EXPECT_EQ(received, normal.substr(0, normal.size() / 2));
        ASSERT_FALSE(m_service.Requests().empty());
        // Status 0 stands for a request that never got its full answer.
        EXPECT_EQ(m_service.Requests().back().status, 0);

        // In the second case the earlier request still hangs inside the service at this point, so
        // this also shows that one hanging answer does not block others.
        const auto next = Get(Query(kUpdate, "demo-token", "a.example.org"));
        ASSERT_TRUE(next) << httplib::to_string(next.error());
        EXPECT_EQ(next->status, 200);
    }
}

// The first request goes to the other listener and must neither get the fault nor use up its count
// of 1. The second request gets it, and the third finds the queue empty.
TEST_F(StandInServiceTest, FaultTargetsOnlyItsListener) {
    m_service.InjectFault({.kind = FaultKind::Status, .status = 503}, 1, Listener(1));
    const std::string path = Query(kStatus, "demo-token", "a.example.org");
    EXPECT_EQ(StatusOf(path, 0), 200);
    EXPECT_EQ(StatusOf(path, 1), 503);
    EXPECT_EQ(StatusOf(path, 1), 200);
}

// The queue holds 500 twice and then 502 once. Four API requests therefore read 500, 500, 502 and
// the normal 200, whichever of the two endpoints they go to.
TEST_F(StandInServiceTest, FaultsServeTheirCountInOrderThenStop) {
    m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 2);
    m_service.InjectFault({.kind = FaultKind::Status, .status = 502});
    EXPECT_EQ(StatusOf("/"), 200); // the home page takes no fault
    std::vector<int> statuses;
    for (const std::string& path : {kUpdate, kStatus, kUpdate, kStatus}) {
        statuses.push_back(StatusOf(Query(path, "demo-token", "a.example.org")));
    }
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 502, 200}));

    // None of these five has been served when the queue is cleared, so the next request must
    // already be normal.
    m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 5);
    m_service.ClearFaults();
    EXPECT_EQ(StatusOf(Query(kUpdate, "demo-token", "a.example.org")), 200);
}

TEST_F(StandInServiceTest, RejectsFaultsItCannotServe) {
    struct Case {
        std::string name;
        Fault fault;
        int count;
    };
    const Case cases[] = {
        {"no requests", {}, 0},
        {"status out of range", {.kind = FaultKind::Verbatim, .status = 42}, 1},
        {"zero pieces", {.kind = FaultKind::Pieces, .pieces = 0}, 1},
        {"negative delay", {.kind = FaultKind::Delay, .delay = -1ms}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(m_service.InjectFault(c.fault, c.count), std::invalid_argument);
    }
    // A rejected fault must not have entered the queue before the exception was thrown.
    EXPECT_EQ(StatusOf(Query(kUpdate, "demo-token", "a.example.org")), 200);
}

TEST(StandInServiceStopTest, StopReleasesHangingAnswersPromptly) {
    for (const FaultKind kind : {FaultKind::Hang, FaultKind::PartThenHang}) {
        SCOPED_TRACE(kind == FaultKind::Hang ? "hang" : "part then hang");
        StandInService service;
        const auto endpoints = service.Start({{"127.0.0.1", 0}});
        service.InjectFault({.kind = kind});
        // The request runs on its own thread because it blocks until Stop. On an early exit from
        // the test, reply is destroyed before service, and its destructor waits for that thread,
        // at most about the 30 s of the read timeout.
        auto reply = std::async(std::launch::async, [port = endpoints[0].port] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30s);
            return client.Get(Query(kUpdate, "demo-token", "a.example.org")).error();
        });
        // Stop must find the request already inside the service, or the test would prove nothing.
        // The record appears on arrival, before there is an answer.
        ASSERT_TRUE(WaitUntil([&] { return !service.Requests().empty(); }, kPatience));
        // Still no result after 200 ms shows that the answer really hangs and did not just fail at
        // once.
        EXPECT_EQ(reply.wait_for(200ms), std::future_status::timeout);
        // An idle kept-alive connection must not hold Stop up either.
        httplib::Client idle("127.0.0.1", endpoints[0].port);
        idle.set_keep_alive(true);
        ASSERT_TRUE(idle.Get("/"));

        const auto start = Clock::now();
        service.Stop();
        // Far below the client's 30 s, the 60 s cap on any hang and httplib's default keep-alive.
        EXPECT_LT(Clock::now() - start, 4s);
        ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
        // Records outlive Stop. The hanging request arrived before the idle client's, so it is at
        // index 0.
        EXPECT_EQ(service.Requests().at(0).status, 0);
    }
}

} // namespace
