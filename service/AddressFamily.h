#pragma once

namespace morvex {

// Which address family a request goes out over. The service points the host name at the address
// it sees the request come from, so the family chosen is the record it updates.
enum class AddressFamily {
    kAny,  // the system chooses, as it does for any other program
    kIpv4, // IPv4 only: the host's IPv6 addresses are never tried
    kIpv6, // IPv6 only
};

} // namespace morvex
