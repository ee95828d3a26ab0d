#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace morvex::testing {

// A plain TCP connection to a loopback port, for bytes no HTTP client would send.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port);
    ~RawConnection();
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Sends `bytes` and returns what comes back up to the end of the answer's header. The
    // sending side stays open: httplib does not answer a client that has already shut it.
    std::string Exchange(std::string_view bytes);

private:
    int m_fd;
};

} // namespace morvex::testing
