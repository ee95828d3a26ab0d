#include "daemon/UpdateTarget.h"

namespace morvex::daemon {
namespace {

UpdateTarget Target(const std::string& hostname, AddressFamily family) {
    switch (family) {
    case AddressFamily::kIpv4:
        return {hostname, family, hostname + " (IPv4)", "ipv4"};
    case AddressFamily::kIpv6:
        return {hostname, family, hostname + " (IPv6)", "ipv6"};
    case AddressFamily::kAny:
        break;
    }
    return {hostname, AddressFamily::kAny, hostname, "any"};
}

} // namespace

std::vector<UpdateTarget> TargetsOf(const Configuration& configuration) {
    std::vector<UpdateTarget> targets;
    for (const std::string& hostname : configuration.hostnames) {
        switch (configuration.addressFamily) {
        case FamilyChoice::kAny:
            targets.push_back(Target(hostname, AddressFamily::kAny));
            break;
        case FamilyChoice::kIpv4:
            targets.push_back(Target(hostname, AddressFamily::kIpv4));
            break;
        case FamilyChoice::kIpv6:
            targets.push_back(Target(hostname, AddressFamily::kIpv6));
            break;
        case FamilyChoice::kBoth:
            targets.push_back(Target(hostname, AddressFamily::kIpv4));
            targets.push_back(Target(hostname, AddressFamily::kIpv6));
            break;
        }
    }
    return targets;
}

} // namespace morvex::daemon
