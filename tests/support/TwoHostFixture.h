#pragma once

#include "StandIn.h"
#include "service/HttpGet.h"
#include "service/ServiceHosts.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

namespace morvex::testing {

inline const std::string kStatusPath = "/api/dyndns?token=demo-token&hostname=home.example";

// The accounts of tests/fixtures/accounts/test-accounts.json, by token. One whose token needs
// percent-encoding, for one host name (service level 2, expiry 2030-01-15, interval 60 s):
inline const std::string kTestToken = "t0k+n/=&é ~";
inline const std::string kTestHost = "home.example.net";

// Accounts for the worker's schedule: the service asks for an update every second, every two
// seconds, every thirty seconds.
inline const std::string kFastToken = "fast-token";
inline const std::string kTwoSecondToken = "two-token";
inline const std::string kSlowToken = "slow-token";

// The demo account and those of test-accounts.json, for a stand-in in this process (Linux only:
// the Windows tests' stand-in process reads the file itself).
std::vector<standin::Account> TestAccounts();

// A loopback port on which nothing listens, so a connection there is refused.
std::uint16_t UnusedPort(const std::string& address);

// Two stand-in hosts, 127.0.0.1 and 127.0.0.2 on free ports, and helpers that point the service
// requests at them (or at hosts that are down) and read back which host was asked.
class TwoHostFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    ServiceHost Live(int position) const { return m_live[position]; }
    std::string Listener(int position) const;
    ServiceHost Refusing(int position) const;
    static ServiceHost Unresolvable() { return {"nowhere.morvex.invalid", 8080}; }

    // Points the requests at `hosts` until the next call or the end of the test.
    void UseHosts(const ServiceHost& first, const ServiceHost& second);
    void UseLiveHosts() { UseHosts(Live(0), Live(1)); }

    // Which position the host cursor points at: asks with both hosts up and sees who answered.
    int CursorPosition();
    // Moves the cursor to `position` with one request that fails over.
    void PointCursorAt(int position);

    // The listeners asked since the log was last cleared, in order.
    std::vector<std::string> AskedListeners() const;

    std::unique_ptr<StandIn> m_standIn = MakeStandIn();
    StandIn& m_service = *m_standIn;
    ServiceHostList m_live;
    std::unique_ptr<ScopedServiceHosts> m_hosts;
};

} // namespace morvex::testing
