// Which of the system's network notices count as a change of network, and the registration of
// both kinds with the system, as the window makes it.
#include "RecordingDebugSink.h"
#include "win32/NetworkChangeFilter.h"
#include "win32/NetworkChangeNotifications.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex::testing {
namespace {

const char* Name(MIB_NOTIFICATION_TYPE type) {
    switch (type) {
    case MibParameterNotification:
        return "parameters changed";
    case MibAddInstance:
        return "added";
    case MibDeleteInstance:
        return "deleted";
    case MibInitialNotification:
        return "initial";
    }
    return "?";
}

TEST(NetworkChangeFilter, AnAddressCountsWhenItComesOrGoesNotWhenItsParametersChange) {
    const struct {
        MIB_NOTIFICATION_TYPE type;
        bool counts;
    } cases[] = {
        {MibAddInstance, true},
        {MibDeleteInstance, true},
        {MibParameterNotification, false},
        {MibInitialNotification, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(AddressNoticeCounts(c.type), c.counts) << Name(c.type);
    }
}

TEST(NetworkChangeFilter, ARouteCountsOnlyAsADefaultRouteThatComesOrGoes) {
    const auto route = [](ADDRESS_FAMILY family, UINT8 prefixLength) {
        MIB_IPFORWARD_ROW2 row{};
        row.DestinationPrefix.Prefix.si_family = family;
        row.DestinationPrefix.PrefixLength = prefixLength;
        return row;
    };
    const struct {
        MIB_IPFORWARD_ROW2 row;
        MIB_NOTIFICATION_TYPE type;
        bool counts;
        const char* what;
    } cases[] = {
        {route(AF_INET, 0), MibAddInstance, true, "0.0.0.0/0"},
        {route(AF_INET6, 0), MibDeleteInstance, true, "::/0"},
        {route(AF_INET, 0), MibDeleteInstance, true, "0.0.0.0/0"},
        {route(AF_INET6, 0), MibAddInstance, true, "::/0"},
        // A default route's metric changed: the same way out.
        {route(AF_INET, 0), MibParameterNotification, false, "0.0.0.0/0"},
        {route(AF_INET6, 0), MibInitialNotification, false, "::/0"},
        // Routes to one network: the service is not reached through them.
        {route(AF_INET, 24), MibAddInstance, false, "192.168.1.0/24"},
        {route(AF_INET, 32), MibDeleteInstance, false, "a host route"},
        {route(AF_INET6, 64), MibAddInstance, false, "an IPv6 /64"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(RouteNoticeCounts(c.type, &c.row), c.counts) << c.what << ", " << Name(c.type);
    }
    EXPECT_FALSE(RouteNoticeCounts(MibAddInstance, nullptr));
}

// The system takes both registrations, and cancels them again when the object ends.
TEST(NetworkChangeNotifications, TheSystemTakesBothRegistrations) {
    const RecordingDebugSink sink;
    {
        const NetworkChangeNotifications notifications([] {});
    }
    EXPECT_TRUE(sink.Lines().empty()) << sink.Lines().front();
}

} // namespace
} // namespace morvex::testing
