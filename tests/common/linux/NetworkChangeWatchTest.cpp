#include "common/linux/NetworkChangeWatch.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <cstdlib>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

// Real changes made with ip(8) in the test's own network namespace (in-private-network.sh), where
// the only link is the loopback.
class NetworkChangeWatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (const char* reason = std::getenv("MORVEXD_TESTS_NO_NAMESPACE")) {
            GTEST_SKIP() << reason << ": the test would change the machine's own network";
        }
    }

    static void Ip(const std::string& arguments) {
        const std::string command = "ip " + arguments;
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }

    // Waits generously for the kernel's messages, then reads them all.
    static bool ChangesAfter(NetworkChangeWatch& watch) {
        pollfd readable{watch.Fd(), POLLIN, 0};
        EXPECT_EQ(poll(&readable, 1, 5000), 1) << "no message from the kernel";
        return watch.ReadChanges();
    }
};

TEST_F(NetworkChangeWatchTest, SeesAddressesAndDefaultRoutesComeAndGoAndNothingElse) {
    struct Case {
        std::vector<std::string> before; // made before the watch looks
        std::string change;
        bool seen;
    };
    const Case cases[] = {
        {{}, "addr add 192.0.2.10/24 dev lo", true},
        {{"addr add 192.0.2.10/24 dev lo"}, "addr del 192.0.2.10/24 dev lo", true},
        {{}, "-6 addr add 2001:db8::10/64 dev lo nodad", true},
        {{"-6 addr add 2001:db8::10/64 dev lo nodad"}, "-6 addr del 2001:db8::10/64 dev lo", true},
        {{}, "route add default dev lo", true},
        {{"route add default dev lo"}, "route del default dev lo", true},
        {{}, "-6 route add default dev lo", true},
        {{"-6 route add default dev lo"}, "-6 route del default dev lo", true},
        // Leads nowhere out of the machine.
        {{}, "addr add 127.0.0.20/8 dev lo", false},
        {{}, "route add 198.51.100.0/24 dev lo", false},
        {{"route add 198.51.100.0/24 dev lo"}, "route del 198.51.100.0/24 dev lo", false},
        {{}, "route add default dev lo table 100", false},
        // An address renewed with new lifetimes, as a DHCP client does.
        {{"addr add 192.0.2.10/24 dev lo"},
         "addr replace 192.0.2.10/24 dev lo valid_lft 600 preferred_lft 600",
         false},
    };
    for (const auto& c : cases) {
        NetworkChangeWatch watch;
        for (const auto& step : c.before) {
            Ip(step);
        }
        watch.ReadChanges(); // the kernel's messages are queued before ip(8) ends
        Ip(c.change);
        EXPECT_EQ(ChangesAfter(watch), c.seen) << c.change;
        // Back to the bare loopback for the next case: taking the link down drops its routes and
        // IPv6 addresses, bringing it up gives it 127.0.0.1 again.
        Ip("addr flush dev lo");
        Ip("link set lo down");
        Ip("link set lo up");
    }
}

// The events of a burst are all read at once, and leave nothing behind.
TEST_F(NetworkChangeWatchTest, ABurstIsReadInOneGo) {
    NetworkChangeWatch watch;
    for (int i = 1; i <= 100; ++i) {
        Ip("addr " + std::string(i % 2 == 1 ? "add" : "del") + " 192.0.2.10/24 dev lo");
    }
    EXPECT_TRUE(ChangesAfter(watch));
    pollfd readable{watch.Fd(), POLLIN, 0};
    EXPECT_EQ(poll(&readable, 1, 0), 0);
    EXPECT_FALSE(watch.ReadChanges());
}

} // namespace
} // namespace morvex::testing
