#pragma once

#include "daemon/NoticeBody.h"

#include <atomic>
#include <chrono>
#include <string>

namespace morvex::daemon {

// How one POST to notify_url ended.
struct PostEnd {
    bool delivered = false; // the receiver answered with a 2xx status
    long status = 0;        // its HTTP status, when it answered
    std::string error{};    // why it was not delivered
};

// POSTs `body` to `url` (http or https only; TLS verified against the system's certificates; no
// redirect followed), within `timeout` for the connection and for the whole. The URL and the
// Content-Type are all that go with the body. Given up at once when `*cancel` becomes true.
PostEnd PostNotice(const std::string& url, const NoticeBody& body, std::chrono::seconds timeout,
                   const std::atomic<bool>* cancel = nullptr);

} // namespace morvex::daemon
