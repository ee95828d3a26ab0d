#pragma once

#include "service/linux/CurlHandles.h"

#include <cstdint>
#include <string>

namespace morvex::bench {

// The demo account of the stand-in service, which the request benchmarks update.
inline constexpr const char* kToken = "demo-token";
inline constexpr const char* kHostname = "home.example";

// The least a client can do to fetch the same reply as an address update: a new handle, the URL,
// a callback that keeps the body, and no signals, as libcurl advises for a program with threads
// (without it libcurl saves and restores the SIGPIPE handler around each step, some twenty system
// calls a request). What the program's requests are compared with. libcurl's global state is set
// up once for the process, as the program's is.
class BareGet {
public:
    BareGet(const std::string& address, std::uint16_t port);
    bool Once() const;

private:
    std::string m_url;
};

} // namespace morvex::bench
