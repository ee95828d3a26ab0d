/*
 * Binds a TCP socket to a port of the system's choosing and reports its number.
 */
#include "TwoHostFixture.h"
#include "common/UniqueFd.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <stdexcept>

namespace morvex::testing {

std::uint16_t UnusedPort(const std::string& address) {
    const UniqueFd socketFd(socket(AF_INET, SOCK_STREAM, 0));
    // Zeroed, so sin_port is 0, which asks bind for a free port.
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
    socklen_t length = sizeof bound;
    // getsockname runs only after bind succeeds and overwrites the structure with the chosen port,
    // in network byte order.
    if (!socketFd || bind(socketFd.Get(), reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        getsockname(socketFd.Get(), reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        throw std::runtime_error("cannot find an unused port on " + address);
    }
    // Closed without ever listening, so connections to it are refused.
    return ntohs(bound.sin_port);
}

} // namespace morvex::testing
