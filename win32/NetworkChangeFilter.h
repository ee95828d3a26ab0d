#pragma once

// The IP Helper declares its notices only after Winsock 2's IP definitions, and Winsock 2 must
// come before anything brings in <windows.h> and the first Winsock with it: a file including this
// header includes it before every other.
// clang-format off
#include <winsock2.h>
#include <ws2ipdef.h>
#include <iphlpapi.h>
#include <netioapi.h>
// clang-format on

namespace morvex {

// Which of the system's notices tell of a change that may change the address the service sees:
// a unicast address that came or went, and a default route (no destination bits, IPv4 or IPv6)
// that came or went. The first notice of a registration, an address's changed parameters (its
// lifetimes renewed at each router advertisement, its duplicate check) and a route's (its metric)
// are none.
bool AddressNoticeCounts(MIB_NOTIFICATION_TYPE type);
bool RouteNoticeCounts(MIB_NOTIFICATION_TYPE type, const MIB_IPFORWARD_ROW2* row);

} // namespace morvex
