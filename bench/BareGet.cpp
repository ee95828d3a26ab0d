#include "BareGet.h"

#include "service/ServicePaths.h"

namespace morvex::bench {
namespace {

// libcurl treats any count other than the one it passed as a write error and ends the transfer.
std::size_t Keep(char* data, std::size_t size, std::size_t count, void* reply) {
    static_cast<std::string*>(reply)->append(data, size * count);
    return size * count;
}

} // namespace

BareGet::BareGet(const std::string& address, std::uint16_t port)
    : m_url("http://" + address + ":" + std::to_string(port) + UpdatePath(kToken, kHostname)) {
    UseCurlGlobal();
}

bool BareGet::Once() const {
    const CurlEasyHandle handle = MakeCurlEasyHandle();
    std::string reply;
    curl_easy_setopt(handle.get(), CURLOPT_URL, m_url.c_str());
    curl_easy_setopt(handle.get(), CURLOPT_WRITEFUNCTION, &Keep);
    curl_easy_setopt(handle.get(), CURLOPT_WRITEDATA, &reply);
    curl_easy_setopt(handle.get(), CURLOPT_NOSIGNAL, 1L);
    // True means the transfer worked; an HTTP error status counts as success too, since
    // CURLOPT_FAILONERROR is not set.
    return curl_easy_perform(handle.get()) == CURLE_OK;
}

} // namespace morvex::bench
