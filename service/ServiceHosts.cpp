/*
 * Supplies the pair of service hosts, from the build settings unless a ScopedServiceHosts has put
 * an override in place.
 */
#include "service/ServiceHosts.h"

#include "BuildConfig.h"
#include "service/RequestLock.h"

#include <utility>

namespace morvex {
namespace {

// Guarded by the request lock, like everything else a request reads.
std::optional<ServiceHostList> g_override;

} // namespace

ServiceHostList BuildServiceHostList() {
    if (g_override) {
        return *g_override;
    }
    return {ServiceHost{build::kPrimaryHost, 8080}, ServiceHost{build::kSecondaryHost, 8080}};
}

ScopedServiceHosts::ScopedServiceHosts(ServiceHostList hosts) {
    // The mutex is not recursive, so a thread already holding the request lock must not create or
    // destroy this object.
    const std::lock_guard guard(RequestLock());
    // Keeping the previous override lets scopes nest, provided they end in reverse order.
    m_previous = std::exchange(g_override, std::move(hosts));
}

ScopedServiceHosts::~ScopedServiceHosts() {
    const std::lock_guard guard(RequestLock());
    g_override = std::move(m_previous);
}

} // namespace morvex
