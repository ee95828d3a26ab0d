/*
 * Binds and listens on a Unix stream socket but never accepts or reads, so a client's connect
 * succeeds and its wait for an answer goes on while the object lives.
 */
#include "linux/SilentBus.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <system_error>

namespace morvex::testing {

SilentBus::SilentBus(const std::string& folder)
    : m_socket(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    const std::string path = folder + "/silent_bus_socket";
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The copy below takes the terminating null too, so a path exactly as long as sun_path is
    // refused: with 108 bytes there, 107 characters still fit.
    if (path.size() >= sizeof(address.sun_path)) {
        throw std::invalid_argument("socket path too long: " + path);
    }
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    // The kernel completes each connection in the backlog; nobody ever reads what comes.
    if (!m_socket ||
        bind(m_socket.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
        listen(m_socket.Get(), 64) != 0) {
        throw std::system_error(errno, std::generic_category(), "silent bus at " + path);
    }
    m_address = "unix:path=" + path;
}

} // namespace morvex::testing
