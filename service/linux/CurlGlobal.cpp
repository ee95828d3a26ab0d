#include "service/RequestLock.h"
#include "service/linux/CurlHandles.h"

namespace morvex {
namespace {

class CurlGlobal {
public:
    CurlGlobal() { curl_global_init(CURL_GLOBAL_ALL); }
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
