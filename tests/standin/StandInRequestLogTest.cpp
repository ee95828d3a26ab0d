// The request log and its observer.
#include "StandInFixture.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <mutex>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The two clock readings enclose all three requests, so each record's time can be checked against
// them. The results are not looked at, only the log.
TEST_F(StandInServiceTest, LogRecordsEveryRequestWithoutTokens) {
    const auto wallBefore = std::chrono::system_clock::now();
    const auto before = Clock::now();
    Get(Query(kUpdate, "demo-token", "a.example.org"), 0);
    // %74 is the letter t, so the parameter's decoded name is token. The value must be masked
    // although the name is logged as it was sent.
    Get("/api/dyndns?hostname=b.example.org&%74oken=demo-token", 1);
    Get("/nope?token=demo-token", 0);
    const auto after = Clock::now();

    const std::vector<RequestRecord> records = m_service.Requests();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].path, "/api/dyndns/v2/update?token=***&hostname=a.example.org");
    EXPECT_EQ(records[0].listener, Listener(0));
    EXPECT_EQ(records[0].status, 200);
    EXPECT_EQ(records[1].path, "/api/dyndns?hostname=b.example.org&%74oken=***");
    EXPECT_EQ(records[1].listener, Listener(1));
    EXPECT_EQ(records[2].path, "/nope?token=***");
    EXPECT_EQ(records[2].status, 404);
    for (const RequestRecord& record : records) {
        EXPECT_EQ(record.path.find("demo-token"), std::string::npos) << record.path;
        EXPECT_GE(record.received, before);
        EXPECT_LE(record.received, after);
        EXPECT_GE(record.receivedWall, wallBefore - 1s); // the wall clock may be stepped
    }
    // Records of different listeners share one list, in order of arrival.
    EXPECT_LE(records[0].received, records[1].received);

    m_service.ClearRequests();
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(StandInServiceTest, ObserverSeesEachFinishedRecordOnce) {
    std::mutex mutex;
    std::vector<RequestRecord> seen;
    // The callback runs on the service's threads, hence the mutex. It refers to two local
    // variables, so it is taken off again before they go out of scope.
    m_service.SetRequestObserver([&](const RequestRecord& record) {
        const std::lock_guard lock(mutex);
        seen.push_back(record);
    });
    m_service.InjectFault({.kind = FaultKind::Status, .status = 503});
    Get(Query(kUpdate, "demo-token", "a.example.org"));
    Get("/nope");
    Get("/standin/requests"); // control requests have no record
    // The client may have its answer before the observer is called, so the test waits for the
    // records.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::lock_guard lock(mutex);
            // Not an exact count: an unwanted third record should fail the check below and not end
            // in a timeout.
            return seen.size() >= 2;
        },
        kPatience));
    m_service.SetRequestObserver(nullptr);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, 503);
    EXPECT_EQ(seen[1].status, 404);
}

} // namespace
