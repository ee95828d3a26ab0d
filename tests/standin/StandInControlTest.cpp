// The control requests under /standin/: fault orders, the log as JSON, clearing.
#include "StandInFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <chrono>
#include <regex>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// Walks one service through its control requests in a fixed order. The later counts and indexes
// depend on each earlier request, so a request added in the middle shifts them.
TEST_F(StandInServiceTest, ControlEndpointsInjectListAndClear) {
    auto control = Client(0);
    const auto injected =
        control.Get("/standin/fault?kind=status&status=502&count=2&listener=" + Listener(0));
    ASSERT_TRUE(injected);
    EXPECT_EQ(injected->status, 200);
    EXPECT_EQ(injected->body, "ok");

    const std::string path = Query(kUpdate, "demo-token", "a.example.org");
    // The fault is bound to listener 0 with a count of 2. A request to listener 1 passes and does
    // not use it up; listener 0 then fails twice and recovers.
    EXPECT_EQ(StatusOf(path, 1), 200);
    EXPECT_EQ(StatusOf(path, 0), 502);
    EXPECT_EQ(StatusOf(path, 0), 502);
    EXPECT_EQ(StatusOf(path, 0), 200);

    // Without a listener the order also holds for listener 1, and without a count it is given
    // once.
    ASSERT_EQ(StatusOf("/standin/fault?kind=oversized&size=1000"), 200);
    const auto oversized = Get(path, 1);
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->body.size(), 1000u);

    const auto listed = control.Get("/standin/requests");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    const Json records = Json::parse(listed->body);
    // Four status requests and the oversized one make five; the control requests themselves are
    // not logged. Record 0 is the request to listener 1, so record 1 is the first 502.
    ASSERT_EQ(records.size(), 5u);
    EXPECT_EQ(records[1].at("listener"), Listener(0));
    EXPECT_EQ(records[1].at("path"), "/api/dyndns/v2/update?token=***&hostname=a.example.org");
    EXPECT_EQ(records[1].at("status"), 502);
    const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(records[1].at("received").get<std::string>(), isoTime));
    // The steady clock's reading, to the microsecond, of each record.
    const auto kept = m_service.Requests();
    ASSERT_EQ(kept.size(), records.size());
    for (std::size_t i = 0; i < kept.size(); ++i) {
        // The service runs in this process, so both sides come from the same clock reading and
        // must agree exactly once cut to microseconds.
        EXPECT_EQ(records[i].at("steady_us").get<std::int64_t>(),
                  std::chrono::duration_cast<std::chrono::microseconds>(
                      kept[i].received.time_since_epoch())
                      .count())
            << i;
    }

    // This fault is left unused on purpose: the clearing must drop it along with the log. The log
    // is read before the last request, which would add a record, and that request's 200 shows that
    // the fault is gone.
    ASSERT_EQ(StatusOf("/standin/fault?kind=status&status=500"), 200);
    const auto cleared = control.Get("/standin/clear");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->body, "ok");
    const auto empty = control.Get("/standin/requests");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->body, "[]");
    EXPECT_EQ(StatusOf(path, 0), 200);
}

// Clearing the faults keeps the log, clearing the log keeps the faults.
TEST_F(StandInServiceTest, ControlClearsFaultsAndLogEachAlone) {
    auto control = Client(0);
    const std::string path = Query(kUpdate, "demo-token", "a.example.org");
    // Three faults are ordered but only two are used, one on each side of clearing the log. The
    // third is still waiting when the faults are cleared, so the 200 afterwards proves the
    // clearing and not a count that ran out.
    ASSERT_EQ(StatusOf("/standin/fault?kind=status&status=502&count=3"), 200);
    EXPECT_EQ(StatusOf(path), 502);

    const auto requestsCleared = control.Get("/standin/clear-requests");
    ASSERT_TRUE(requestsCleared);
    EXPECT_EQ(requestsCleared->body, "ok");
    EXPECT_TRUE(m_service.Requests().empty());
    EXPECT_EQ(StatusOf(path), 502) << "the faults are kept";

    const auto faultsCleared = control.Get("/standin/clear-faults");
    ASSERT_TRUE(faultsCleared);
    EXPECT_EQ(faultsCleared->body, "ok");
    EXPECT_EQ(StatusOf(path), 200);
    const auto records = m_service.Requests();
    // The first 502 went with the cleared log, which leaves the second 502 and the final 200.
    ASSERT_EQ(records.size(), 2U) << "the log is kept";
    EXPECT_EQ(records[0].status, 502);
    EXPECT_EQ(records[1].status, 200);
}

TEST_F(StandInServiceTest, LogTellsWhichFaultEachRequestGot) {
    // Each order and the fault it reads back as; hangs are left out, as they answer only at Stop
    // and carry no parameters.
    struct Case {
        std::string order;
        Json fault;
    };
    // Numbers in the order come back as JSON numbers and the percent-encoded body comes back
    // decoded, %7B%7D as {}.
    const Case cases[] = {
        {"kind=status&status=503", {{"kind", "status"}, {"status", 503}}},
        {"kind=delay&delay_ms=20", {{"kind", "delay"}, {"delay_ms", 20}}},
        {"kind=pieces&pieces=2&delay_ms=0", {{"kind", "pieces"}, {"pieces", 2}, {"delay_ms", 0}}},
        {"kind=not-json", {{"kind", "not-json"}}},
        {"kind=verbatim&status=201&body=%7B%7D",
         {{"kind", "verbatim"}, {"status", 201}, {"body", "{}"}}},
        {"kind=oversized&size=3000", {{"kind", "oversized"}, {"size", 3000}}},
        {"kind=close-mid-body", {{"kind", "close-mid-body"}}},
    };
    auto control = Client(0);
    const std::string path = Query(kUpdate, "demo-token", "a.example.org");
    for (const Case& c : cases) {
        ASSERT_EQ(StatusOf("/standin/fault?" + c.order), 200) << c.order;
        // Each order is followed by one request that uses it up, so record i belongs to case i.
        // The result is ignored because a fault may break the transfer; only the log counts here.
        Get(path);
    }
    Get(path); // no fault left
    const auto listed = control.Get("/standin/requests");
    ASSERT_TRUE(listed);
    const Json records = Json::parse(listed->body);
    // The extra one is the request without a fault. The count also shows that a request whose
    // answer was broken off midway is still logged.
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(records[i].at("fault"), cases[i].fault) << cases[i].order;
    }
    // The key is present with null when there was no fault, so readers need not test for a missing
    // key.
    EXPECT_TRUE(records.back().at("fault").is_null());
}

TEST_F(StandInServiceTest, ControlRejectsBadFaultOrders) {
    // Besides missing, malformed and out-of-range values, an order is refused if a parameter is
    // repeated or unknown, so a misspelt name cannot pass unnoticed and leave a default in force.
    const std::string cases[] = {
        "",
        "?kind=bogus",
        "?kind=status",
        "?kind=status&status=abc",
        "?kind=status&status=999",
        "?kind=status&status=500&status=501",
        "?kind=pieces&pieces=0",
        "?kind=delay&delay_ms=-5",
        "?kind=hang&count=0",
        "?kind=hang&colour=red",
    };
    auto control = Client(0);
    for (const std::string& query : cases) {
        SCOPED_TRACE(query);
        const auto result = control.Get("/standin/fault" + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        EXPECT_FALSE(result->body.empty());
    }
    // A normal answer here shows that none of the refused orders left a fault behind.
    EXPECT_EQ(StatusOf(Query(kUpdate, "demo-token", "a.example.org")), 200);
}

} // namespace
