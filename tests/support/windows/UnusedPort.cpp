/*
 * Lets the system pick a free port by binding to port 0, then gives the port back by closing the
 * socket on return.
 */
#include "TwoHostFixture.h"
#include "WinsockHandles.h"

#include <ws2tcpip.h>

#include <stdexcept>

namespace morvex::testing {

std::uint16_t UnusedPort(const std::string& address) {
    // Declared before the socket, so it is destroyed after it and Winsock is still up when the
    // socket closes.
    const WinsockScope winsock;
    const UniqueSocket bound(winsock ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET);
    sockaddr_in name{};
    name.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &name.sin_addr);
    int length = sizeof name;
    // The port in name is still 0 here; getsockname overwrites it with the chosen one.
    if (!bound || bind(bound.Get(), reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
        getsockname(bound.Get(), reinterpret_cast<sockaddr*>(&name), &length) != 0) {
        throw std::runtime_error("cannot find an unused port on " + address);
    }
    // Closed without ever listening, so connections to it are refused.
    return ntohs(name.sin_port);
}

} // namespace morvex::testing
