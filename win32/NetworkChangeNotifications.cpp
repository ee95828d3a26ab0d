// The IP Helper declares its notices only after Winsock 2's IP definitions, and Winsock 2 must
// come before anything brings in <windows.h> (the standard library's threads do, through
// winpthreads) and the first Winsock with it: this order, before every other include.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

#include "win32/NetworkChangeNotifications.h"

#include "common/DebugPrint.h"

#include <utility>

namespace morvex {
namespace {

void CALLBACK OnInterfaceChange(PVOID context, PMIB_IPINTERFACE_ROW /*row*/,
                                MIB_NOTIFICATION_TYPE type) {
    // The first notice a registration may send says nothing has changed.
    if (type != MibInitialNotification) {
        NetworkChangeNotifications::Deliver(context);
    }
}

void CALLBACK OnRouteChange(PVOID context, PMIB_IPFORWARD_ROW2 row, MIB_NOTIFICATION_TYPE type) {
    // Only a default route (no destination bits) decides which address the service sees.
    if (type != MibInitialNotification && row != nullptr &&
        row->DestinationPrefix.PrefixLength == 0) {
        NetworkChangeNotifications::Deliver(context);
    }
}

} // namespace

void NetworkChangeNotifications::Cancel::operator()(void* registration) const {
    CancelMibChangeNotify2(registration);
}

NetworkChangeNotifications::NetworkChangeNotifications(std::function<void()> changed)
    : m_changed(std::move(changed)) {
    HANDLE interfaces = nullptr;
    if (const DWORD error =
            NotifyIpInterfaceChange(AF_UNSPEC, OnInterfaceChange, this, FALSE, &interfaces);
        error == NO_ERROR) {
        m_interfaces.reset(interfaces);
    } else {
        DebugPrint("NotifyIpInterfaceChange failed: %lu", error);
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
