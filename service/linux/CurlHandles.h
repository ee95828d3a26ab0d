#pragma once

#include <curl/curl.h>

#include <memory>

namespace morvex {

// Sets up libcurl's global state on the first call and keeps it for the life of the process; later
// calls cost nothing. Call before any other libcurl function.
void UseCurlGlobal();

struct CurlEasyCleanup {
    void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};

// One easy handle, released on every way out of the attempt that made it.
using CurlEasyHandle = std::unique_ptr<CURL, CurlEasyCleanup>;

inline CurlEasyHandle MakeCurlEasyHandle() {
    return CurlEasyHandle(curl_easy_init());
}

} // namespace morvex
