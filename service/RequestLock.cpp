/*
 * Keeps the mutex in a function-local static, so initialisation order across source files cannot
 * matter.
 */
#include "service/RequestLock.h"

namespace morvex {

std::mutex& RequestLock() {
    static std::mutex lock;
    return lock;
}

} // namespace morvex
