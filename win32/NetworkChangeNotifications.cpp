#include "win32/NetworkChangeNotifications.h"

#include "common/DebugPrint.h"
#include "win32/NetworkChangeFilter.h"

#include <utility>

namespace morvex {
namespace {

void CALLBACK OnAddressChange(PVOID context, PMIB_UNICASTIPADDRESS_ROW /*row*/,
                              MIB_NOTIFICATION_TYPE type) {
    if (AddressNoticeCounts(type)) {
        NetworkChangeNotifications::Deliver(context);
    }
}

void CALLBACK OnRouteChange(PVOID context, PMIB_IPFORWARD_ROW2 row, MIB_NOTIFICATION_TYPE type) {
    if (RouteNoticeCounts(type, row)) {
        NetworkChangeNotifications::Deliver(context);
    }
}

} // namespace

void NetworkChangeNotifications::Cancel::operator()(void* registration) const {
    CancelMibChangeNotify2(registration);
}

NetworkChangeNotifications::NetworkChangeNotifications(std::function<void()> changed)
    : m_changed(std::move(changed)) {
    HANDLE addresses = nullptr;
    if (const DWORD error =
            NotifyUnicastIpAddressChange(AF_UNSPEC, OnAddressChange, this, FALSE, &addresses);
        error == NO_ERROR) {
        m_addresses.reset(addresses);
    } else {
        DebugPrint("NotifyUnicastIpAddressChange failed: %lu", error);
    }
    HANDLE routes = nullptr;
    if (const DWORD error = NotifyRouteChange2(AF_UNSPEC, OnRouteChange, this, FALSE, &routes);
        error == NO_ERROR) {
        m_routes.reset(routes);
    } else {
        DebugPrint("NotifyRouteChange2 failed: %lu", error);
    }
}

void NetworkChangeNotifications::Deliver(void* context) {
    static_cast<NetworkChangeNotifications*>(context)->m_changed();
}

} // namespace morvex
