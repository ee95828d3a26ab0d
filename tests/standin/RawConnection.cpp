/*
 * Talks to a loopback port over a bare blocking socket, so that a test decides each byte sent. The
 * constructor connects or throws, and Exchange first sends everything and then collects the answer
 * until its header ends, the peer closes or the time runs out.
 */
#include "RawConnection.h"

#include "StandInFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <stdexcept>

namespace morvex::testing {

RawConnection::RawConnection(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The descriptor is tested first, so connect is not called with a failed socket.
    if (m_fd < 0 ||
        ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        throw std::runtime_error("cannot connect to the stand-in");
    }
}

RawConnection::~RawConnection() {
    ::close(m_fd);
}

std::string RawConnection::Exchange(std::string_view bytes) {
    using Clock = std::chrono::steady_clock;
    while (!bytes.empty()) {
        // MSG_NOSIGNAL makes a closed peer show up as a failed send; otherwise SIGPIPE would end
        // the test process. A send may take only part of the bytes, hence the loop.
        const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
        if (sent <= 0) {
            break; // the server may close early on junk; what it answered still counts
        }
        bytes.remove_prefix(static_cast<std::size_t>(sent));
    }
    std::string received;
    const auto deadline = Clock::now() + kPatience;
    // Searches all that has arrived, so a blank line split between two reads is still found.
    while (Clock::now() < deadline && received.find("\r\n\r\n") == std::string::npos) {
        pollfd readable{m_fd, POLLIN, 0};
        // Waiting in steps of 100 ms lets the loop look at the deadline even when nothing arrives.
        if (::poll(&readable, 1, 100) <= 0) {
            continue;
        }
        char buffer[4096];
        const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
        if (count <= 0) {
            break;
        }
        received.append(buffer, static_cast<std::size_t>(count));
    }
    // May be empty or partial after a timeout or close, and may run past the header into the body.
    return received;
}

} // namespace morvex::testing
