/*
 * Binds a TCP socket to a port of the system's choosing and reports its number. Two small guards
 * tie Winsock's startup and the socket to the scope of the call. Either one failing ends in the
 * same exception as a failed bind.
 */
#include "TwoHostFixture.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <stdexcept>

namespace morvex::testing {
namespace {

class WinsockScope {
public:
    WinsockScope() {
        WSADATA data{};
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockScope() {
        if (m_started) {
            // Each successful WSAStartup needs one matching WSACleanup, and a failed one needs
            // none.
            WSACleanup();
        }
    }
    WinsockScope(const WinsockScope&) = delete;
    WinsockScope& operator=(const WinsockScope&) = delete;

    explicit operator bool() const { return m_started; }

private:
    bool m_started = false;
};

class UniqueSocket {
public:
    explicit UniqueSocket(SOCKET handle) : m_handle(handle) {}
    ~UniqueSocket() {
        if (m_handle != INVALID_SOCKET) {
            closesocket(m_handle);
        }
    }
    // A copy would close the same handle twice.
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;

    SOCKET Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != INVALID_SOCKET; }

private:
    SOCKET m_handle;
};

} // namespace

std::uint16_t UnusedPort(const std::string& address) {
    const WinsockScope winsock;
    // Declared after winsock, so the socket is closed before WSACleanup runs.
    const UniqueSocket bound(winsock ? socket(AF_INET, SOCK_STREAM, IPPROTO_TCP) : INVALID_SOCKET);
    // Zeroed, so sin_port is 0, which asks bind for a free port; getsockname then fills in the
    // chosen one.
    sockaddr_in name{};
    name.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &name.sin_addr);
    int length = sizeof name;
    if (!bound || bind(bound.Get(), reinterpret_cast<sockaddr*>(&name), sizeof name) != 0 ||
        getsockname(bound.Get(), reinterpret_cast<sockaddr*>(&name), &length) != 0) {
        throw std::runtime_error("cannot find an unused port on " + address);
    }
    // Closed without ever listening, so connections to it are refused.
    return ntohs(name.sin_port);
}

} // namespace morvex::testing
