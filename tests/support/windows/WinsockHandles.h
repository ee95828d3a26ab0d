/*
 * Ties Winsock's start and each socket to a scope. A WinsockScope has to outlive the sockets
 * opened under it, so declare it first.
 */
#pragma once

// Winsock for the tests' own sockets: started for a scope, and each socket closed with its holder.
#include <winsock2.h>

namespace morvex::testing {

class WinsockScope {
public:
    WinsockScope() {
        WSADATA data{};
        m_started = WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }
    ~WinsockScope() {
        // WSACleanup must match a successful WSAStartup, so a failed start skips it.
        if (m_started) {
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
    // Takes ownership of the handle. INVALID_SOCKET is accepted: the holder then tests false and
    // closes nothing.
    explicit UniqueSocket(SOCKET handle) : m_handle(handle) {}
    ~UniqueSocket() {
        if (m_handle != INVALID_SOCKET) {
            closesocket(m_handle);
        }
    }
    UniqueSocket(const UniqueSocket&) = delete;
    UniqueSocket& operator=(const UniqueSocket&) = delete;

    SOCKET Get() const { return m_handle; }
    explicit operator bool() const { return m_handle != INVALID_SOCKET; }

private:
    SOCKET m_handle;
};

} // namespace morvex::testing
