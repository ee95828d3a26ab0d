#pragma once

#include "common/UniqueFd.h"
#include "common/linux/NetworkMessages.h"

namespace morvex {

// Tells when one of the machine's addresses or default routes appears or goes, from the kernel's
// routing messages (an rtnetlink socket): nothing is polled. The front end watches Fd() in its
// event loop and calls ReadChanges() when it is readable. Linux only.
class NetworkChangeWatch {
public:
    // Opens the socket and subscribes it to the address and route messages of IPv4 and IPv6.
    // Throws std::system_error when it cannot (a sandbox without AF_NETLINK, say).
    NetworkChangeWatch();

    // Non-blocking and close-on-exec; readable when messages are queued.
    int Fd() const { return m_socket.Get(); }
    // Reads every queued message. True when among them an address (other than a loopback or
    // link-local one) or a default route of the main table appeared or went, or when the kernel
    // dropped messages because the queue was full. A message that only refreshes an address or
    // route already seen (lifetimes renewed by a router advertisement or a DHCP lease, say) is no
    // change.
    bool ReadChanges();

private:
    UniqueFd m_socket;
    NetworkMessages m_messages;
};

} // namespace morvex
