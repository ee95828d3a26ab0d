#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace morvex {

struct ServiceHost {
    std::string name;
    std::uint16_t port = 8080;
};

// Position 0 the primary host, position 1 the secondary host.
using ServiceHostList = std::array<ServiceHost, 2>;

// The two hosts from the build settings, each on port 8080; tests and benchmarks may have put
// others in their place with ScopedServiceHosts. Call only while holding the request lock.
ServiceHostList BuildServiceHostList();

// Points requests at other endpoints (the local stand-in service) until the object ends. Only for
// tests and benchmarks: the program itself always asks the configured hosts.
class ScopedServiceHosts {
public:
    explicit ScopedServiceHosts(ServiceHostList hosts);
    ~ScopedServiceHosts();
    ScopedServiceHosts(const ScopedServiceHosts&) = delete;
    ScopedServiceHosts& operator=(const ScopedServiceHosts&) = delete;

private:
    std::optional<ServiceHostList> m_previous;
};

} // namespace morvex
