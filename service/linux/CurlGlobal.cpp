#include "service/RequestLock.h"
#include "service/linux/CurlHandles.h"

#include <openssl/ssl.h>

namespace morvex {
namespace {

class CurlGlobal {
public:
    CurlGlobal() {
        // libcurl sets up its TLS library with the rest, whatever the flags say, though the
        // service's transfers are plain HTTP. That library's configuration file and error texts
        // would cost each process about two million instructions and most of a mebibyte of
        // memory: they are marked as done before libcurl asks for them. The daemon's one TLS
        // transfer, notify_url's post, asks for the configuration's floor, TLS 1.2, itself.
        OPENSSL_init_ssl(OPENSSL_INIT_NO_LOAD_CONFIG | OPENSSL_INIT_NO_LOAD_SSL_STRINGS |
                             OPENSSL_INIT_NO_LOAD_CRYPTO_STRINGS,
                         nullptr);
        curl_global_init(CURL_GLOBAL_ALL);
    }
    // At the process's end. A worker given up on may still be inside its request, holding the
    // request lock: its transfer keeps the state, and the kernel takes it with the process.
    ~CurlGlobal() {
        if (RequestLock().try_lock()) {
            curl_global_cleanup();
            RequestLock().unlock();
        }
    }
    CurlGlobal(const CurlGlobal&) = delete;
    CurlGlobal& operator=(const CurlGlobal&) = delete;
};

} // namespace

void UseCurlGlobal() {
    static const CurlGlobal global;
}

} // namespace morvex
