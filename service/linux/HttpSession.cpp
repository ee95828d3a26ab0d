/*
 * Performs one HTTP GET per call through libcurl and reports it as an AttemptEnd: either completed
 * with the server's status, or an error text. Constructing a session sets up libcurl's global
 * state, so that is done before an attempt makes its easy handle. Body bytes go into the caller's
 * `reply` while the transfer runs, so a failed attempt can leave part of a body there.
 */
#include "service/HttpSession.h"

#include "service/HttpGet.h"
#include "service/linux/CurlHandles.h"

namespace morvex {
namespace {

constexpr long kTimeoutSeconds = kTransferTimeout.count();

std::string AttemptUrl(const ServiceHost& host, const std::string& path) {
    return "http://" + host.name + ":" + std::to_string(host.port) + path;
}

long ResolveOption(AddressFamily family) {
    switch (family) {
    case AddressFamily::kIpv4:
        return CURL_IPRESOLVE_V4;
    case AddressFamily::kIpv6:
        return CURL_IPRESOLVE_V6;
    case AddressFamily::kAny:
        break;
    }
    return CURL_IPRESOLVE_WHATEVER;
}

// Runs one transfer; fills `status` when it completed. Returns libcurl's result.
CURLcode PerformAttempt(CURL* handle, const std::string& url, AddressFamily family,
                        std::string& reply, long& status) {
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, &WriteReplyChunk);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &reply);
    // Keeps libcurl from using signals for its time-outs, which is unsafe when transfers run on
    // several threads.
    curl_easy_setopt(handle, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(handle, CURLOPT_HEADER, 0L);
    curl_easy_setopt(handle, CURLOPT_CONNECTTIMEOUT, kTimeoutSeconds);
    // Covers the whole transfer, connecting included, so the two limits don't add up.
    curl_easy_setopt(handle, CURLOPT_TIMEOUT, kTimeoutSeconds);
    curl_easy_setopt(handle, CURLOPT_IPRESOLVE, ResolveOption(family));
    const CURLcode result = curl_easy_perform(handle);
    // An HTTP error is still CURLE_OK, as CURLOPT_FAILONERROR is not set: a 404 ends as completed
    // with status 404.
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

// Nothing of its own on Linux: libcurl's global state is the process's.
struct HttpSession::State {};

HttpSession::HttpSession() {
    UseCurlGlobal();
}

HttpSession::~HttpSession() = default;

AttemptEnd HttpSession::Attempt(const ServiceHost& host, const std::string& path,
                                std::string& reply, AddressFamily family) const {
    const CurlEasyHandle handle = MakeCurlEasyHandle();
    if (!handle) {
        return {.error = kNoRequestHandleText};
    }
    long status = 0;
    const CURLcode result =
        PerformAttempt(handle.get(), AttemptUrl(host, path), family, reply, status);
    if (result != CURLE_OK) {
        return {.error = FailureText(result)};
    }
    return {.completed = true, .status = status};
}

} // namespace morvex
