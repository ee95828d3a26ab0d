// Robustness and lifetime: malformed requests, restarts, ports taken.
#include "RawConnection.h"
#include "StandInFixture.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;

// Each case sends raw bytes on a connection of its own and checks how the status line begins. The
// junk case gives its length, 14, because a string built from the bare literal would end at the
// zero byte after three characters.
TEST_F(StandInServiceTest, SurvivesMalformedRequests) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string statusLine;
    };
    const Case cases[] = {
        {"junk", std::string("\x16\x03\x01\x00\xff junk\r\n\r\n", 14), "HTTP/1.1 400"},
        {"blank line", "\r\n\r\n", "HTTP/1.1 400"},
        {"unknown method", "BREW /pot HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
        {"long target", "GET /" + std::string(20'000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414"},
        {"long header", "GET / HTTP/1.1\r\nX: " + std::string(20'000, 'b') + "\r\n\r\n",
         "HTTP/1.1 400"},
        {"large body",
         "POST /api/dyndns HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(100'000, 'c'),
         "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawConnection connection(m_endpoints[0].port);
        const std::string answer = connection.Exchange(c.bytes);
        EXPECT_EQ(answer.substr(0, c.statusLine.size()), c.statusLine);
    }
    // After all the bad input an ordinary request must still work, which shows that no case has
    // stopped the service.
    const auto normal = Get(Query(kUpdate, "demo-token", "a.example.org"));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, 200);
    const std::vector<RequestRecord> records = m_service.Requests();
    // There are six cases and one normal request, so more than six records means that the
    // malformed requests were logged as well.
    ASSERT_GT(records.size(), std::size(cases));
    EXPECT_EQ(records.back().status, 200);
}

TEST_F(StandInServiceTest, RestartsOnTheSamePorts) {
    // Starting a running service is a misuse by the caller and gives a logic_error, while a port
    // that cannot be bound gives a runtime_error.
    EXPECT_THROW(m_service.Start({{"127.0.0.1", 0}}), std::logic_error);
    const std::vector<Endpoint> endpoints = m_endpoints;
    m_service.Stop();
    m_service.Stop(); // idempotent
    EXPECT_FALSE(Get(Query(kUpdate, "demo-token", "a.example.org")));

    // The saved endpoints hold the real port numbers, not 0, so m_endpoints stays right and Get
    // can go on using it.
    const std::vector<Endpoint> again = m_service.Start(endpoints);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].port, endpoints[1].port);
    const auto result = Get(Query(kUpdate, "demo-token", "a.example.org"), 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_F(StandInServiceTest, StartNamesTheEndpointItCannotBind) {
    StandInService other;
    try {
        // The first endpoint can be bound and the second is held by the fixture's service. The
        // message must therefore name the one that failed, not simply the first in the list.
        other.Start({{"127.0.0.3", 0}, {"127.0.0.1", m_endpoints[0].port}});
        FAIL() << "bound a port already in use";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(Listener(0)), std::string::npos) << error.what();
    }
}

} // namespace
