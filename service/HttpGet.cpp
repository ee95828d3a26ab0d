#include "service/HttpGet.h"

#include "service/HttpSession.h"
#include "service/RequestLock.h"
#include "service/ServiceHosts.h"

#include <cstdint>
#include <iostream>
#include <mutex>

namespace morvex {
namespace {

// Which host is asked first; moves on past a host whose transfer failed and is never reset, so
// later requests start at the host that last answered. Only touched under the request lock.
std::uint32_t g_hostCursor = 0;

constexpr int kAttempts = 2;

} // namespace

std::size_t WriteReplyChunk(char* data, std::size_t size, std::size_t count, void* userdata) {
    std::cout << "----->reply" << std::endl;
    auto& reply = *static_cast<std::string*>(userdata);
    const std::size_t length = size * count;
    if (length > kMaxReplyBytes - reply.size()) {
        return 0; // ends the transfer: the reply is too large
    }
    reply.append(data, length);
    return length;
}

RequestEnd HttpGet(const std::string& path, std::string& reply, std::string& error,
                   const std::atomic<bool>* stop, AddressFamily family) {
    const std::lock_guard guard(RequestLock());
    if (stop != nullptr && stop->load()) {
        return RequestEnd::kNotMade;
    }
    const ServiceHostList hosts = BuildServiceHostList();
    const HttpSession session;

    long status = 0;
    bool completed = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        reply.clear();
        const AttemptEnd end =
            session.Attempt(hosts[g_hostCursor % hosts.size()], path, reply, family);
        if (end.completed) {
            status = end.status;
            completed = true;
            break;
        }
        ++g_hostCursor;
        error = end.error;
    }
    if (!completed) {
        return RequestEnd::kNoAnswer;
    }
    if (status != 200) {
        error = "http response error " + std::to_string(status);
        return RequestEnd::kErrorStatus;
    }
    return RequestEnd::kAnswered;
}

} // namespace morvex
