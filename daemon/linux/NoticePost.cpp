#include "daemon/NoticePost.h"

#include "service/linux/CurlHandles.h"

#include <memory>

namespace morvex::daemon {
namespace {

struct CurlListFree {
    void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlList = std::unique_ptr<curl_slist, CurlListFree>;

// The receiver's answer is not read: only its status counts.
std::size_t DropReply(char*, std::size_t size, std::size_t count, void*) {
    return size * count;
}

// Ends the transfer once the daemon stops; libcurl asks at least about once a second.
int StopWhenCancelled(void* cancel, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return cancel != nullptr && static_cast<const std::atomic<bool>*>(cancel)->load() ? 1 : 0;
}

} // namespace

PostEnd PostNotice(const std::string& url, const NoticeBody& body, std::chrono::seconds timeout,
                   const std::atomic<bool>* cancel) {
    UseCurlGlobal();
    const CurlEasyHandle handle = MakeCurlEasyHandle();
    if (!handle) {
        return {.error = "no request handle"};
    }
    const std::string contentType = "Content-Type: " + body.contentType;
    const CurlList headers(curl_slist_append(nullptr, contentType.c_str()));
    // Nor "Expect: 100-continue" before a long body, which some receivers never answer.
    if (!headers || curl_slist_append(headers.get(), "Expect:") == nullptr) {
        return {.error = "no request handle"};
    }
    CURL* const curl = handle.get();
    char errorText[CURL_ERROR_SIZE] = {};
    curl_easy_setopt(curl, CURLOPT_ERRORBUFFER, errorText);
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
    // The system's TLS configuration is not loaded (CurlGlobal): its floor is asked for here.
    curl_easy_setopt(curl, CURLOPT_SSLVERSION, CURL_SSLVERSION_TLSv1_2);
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, static_cast<long>(timeout.count()));
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.text.size()));
    curl_easy_setopt(curl, CURLOPT_POSTFIELDS, body.text.data());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &DropReply);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, &StopWhenCancelled);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, const_cast<std::atomic<bool>*>(cancel));

    const CURLcode result = curl_easy_perform(curl);
    if (result != CURLE_OK) {
        return {.error = errorText[0] != '\0' ? errorText : curl_easy_strerror(result)};
    }
    PostEnd end;
    curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &end.status);
    end.delivered = end.status >= 200 && end.status < 300;
    if (!end.delivered) {
        end.error = "HTTP status " + std::to_string(end.status);
    }
    return end;
}

} // namespace morvex::daemon
