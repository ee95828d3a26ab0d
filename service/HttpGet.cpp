#include "service/HttpGet.h"

#include "service/CurlHandles.h"
#include "service/RequestLock.h"
#include "service/ServiceHosts.h"

#include <cstdint>
#include <cstdio>
#include <iostream>
#include <mutex>

namespace morvex {
namespace {

// Which host is asked first; moves on past a host whose transfer failed and is never reset, so
// later requests start at the host that last answered. Only touched under the request lock.
std::uint32_t g_hostCursor = 0;

constexpr long kTimeoutSeconds = 5;
constexpr int kAttempts = 2;

std::string AttemptUrl(const ServiceHost& host, const std::string& path) {
    return "http://" + host.name + ":" + std::to_string(host.port) + path;
}

// Runs one transfer; fills `status` when it completed. Returns libcurl's result.
CURLcode PerformAttempt(CURL* handle, const std::string& url, std::string& reply, long& status) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteReplyChunk);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTimeoutSeconds);
    const CURLcode result = curl_easy_perform(handle);
    if (result == CURLE_OK) {
        curl_easy_getinfo(handle, CURLINFO_RESPONSE_CODE, &status);
    }
    return result;
}

// Only our write callback refuses data, and only for a reply over the cap.
const char* FailureText(CURLcode result) {
    return result == CURLE_WRITE_ERROR ? kReplyTooLargeText : curl_easy_strerror(result);
}

} // namespace

std::size_t WriteReplyChunk(char* data, std::size_t size, std::size_t count, void* userdata) {
    std::cout << "----->reply" << std::endl;
    auto& reply = *static_cast<std::string*>(userdata);
    const std::size_t length = size * count;
    if (length > kMaxReplyBytes - reply.size()) {
        return 0; // ends the transfer with CURLE_WRITE_ERROR
    }
    reply.append(data, length);
    return length;
}

RequestEnd HttpGet(const std::string& path, std::string& reply, std::string& error,
                   const std::atomic<bool>* stop) {
    const std::lock_guard guard(RequestLock());
    if (stop != nullptr && stop->load()) {
        return RequestEnd::kNotMade;
    }
    const ServiceHostList hosts = BuildServiceHostList();
    const CurlGlobalScope curlGlobal;

    long status = 0;
    bool completed = false;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string url = AttemptUrl(hosts[g_hostCursor % hosts.size()], path);
        status = 0;
        reply.clear();

        const CurlEasyHandle handle = MakeCurlEasyHandle();
        const CURLcode result =
            handle ? PerformAttempt(handle.get(), url, reply, status) : CURLE_FAILED_INIT;
        if (result == CURLE_OK) {
            completed = true;
            break;
        }
        ++g_hostCursor;
        error = handle ? FailureText(result) : kNoRequestHandleText;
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
