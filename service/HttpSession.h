#pragma once

#include "service/AddressFamily.h"
#include "service/ServiceHosts.h"

#include <chrono>
#include <memory>
#include <string>

namespace morvex {

// How long one transfer may take to connect, and in all.
inline constexpr std::chrono::seconds kTransferTimeout{5};

// How one transfer from one host ended.
struct AttemptEnd {
    bool completed = false; // the status and the whole body came
    long status = 0;        // when completed
    std::string error{};    // when not: the text the user sees
};

// What the transfers of one request share: a WinHTTP session on Windows; on Linux nothing more
// than libcurl's global state, which is set up once for the process. Made per request under the
// request lock, so never used by two threads at once.
class HttpSession {
public:
    HttpSession();
    ~HttpSession();
    HttpSession(const HttpSession&) = delete;
    HttpSession& operator=(const HttpSession&) = delete;

    // One plain-HTTP GET of `path` from `host`, within kTransferTimeout to connect and in all, with
    // no redirect followed. Each delivery of the body goes through WriteReplyChunk into `reply`,
    // so a body over the cap fails with kReplyTooLargeText. The failure texts are libcurl's on
    // every system. Only the host's addresses of `family` are tried.
    AttemptEnd Attempt(const ServiceHost& host, const std::string& path, std::string& reply,
                       AddressFamily family = AddressFamily::kAny) const;

private:
    struct State;
    std::unique_ptr<State> m_state;
};

} // namespace morvex
