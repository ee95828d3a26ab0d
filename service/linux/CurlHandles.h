#pragma once

#include <curl/curl.h>

#include <memory>

namespace morvex {

// libcurl's global state, set up for the life of one request and torn down after it.
class CurlGlobalScope {
public:
    CurlGlobalScope() { curl_global_init(CURL_GLOBAL_ALL); }
    ~CurlGlobalScope() { curl_global_cleanup(); }
    CurlGlobalScope(const CurlGlobalScope&) = delete;
    CurlGlobalScope& operator=(const CurlGlobalScope&) = delete;
};

struct CurlEasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// One easy handle, released on every way out of the attempt that made it.
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;

inline CurlEasyHandle MakeCurlEasyHandle() {
    return CurlEasyHandle(curl_easy_init());
}

} // namespace morvex
