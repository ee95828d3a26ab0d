#pragma once

#include "daemon/Configuration.h"
#include "service/AddressFamily.h"

#include <string>
#include <vector>

namespace morvex::daemon {

// One host name kept updated over one address family: a worker of its own, its own interval,
// outcomes, state and history.
struct UpdateTarget {
    std::string hostname;
    AddressFamily family = AddressFamily::kAny;
    std::string label;      // for messages: the host name, with the family when one is chosen
    std::string familyName; // in the state and the log: "any", "ipv4" or "ipv6"
};

// The targets of a configuration, in its order: one per host name, or two with `both`, the IPv4
// one first.
std::vector<UpdateTarget> TargetsOf(const Configuration& configuration);

} // namespace morvex::daemon
