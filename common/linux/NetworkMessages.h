#pragma once

#include <cstddef>
#include <set>
#include <string>

struct nlmsghdr;

namespace morvex {

// The reading of the kernel's routing messages: which of them bring an address or a default route
// that appeared or went. Kept apart from the socket so that any bytes can be fed to it.
class NetworkMessages {
public:
    // Reads one datagram of `size` bytes at `data`, aligned as a netlink message is. True when
    // among its messages an address (other than a loopback or link-local one) or a default route
    // of the main table appeared or went. A message that only refreshes an address or route
    // already seen is no change. A message that does not fit the bytes left ends the datagram.
    bool ReadDatagram(const void* data, std::size_t size);
    // Messages were lost: what was seen may be gone.
    void Forget() { m_known.clear(); }

private:
    bool IsChange(const nlmsghdr& message);

    std::set<std::string> m_known; // the addresses and default routes seen to appear
};

} // namespace morvex
