/*
 * Cuts the name to 15 bytes first, because pthread_setname_np rejects a longer one instead of
 * shortening it.
 */
#include "common/ThreadName.h"

#include <pthread.h>

#include <string>

namespace morvex {

void NameThisThread(std::string_view name) {
    const std::string text(name.substr(0, 15));
    pthread_setname_np(pthread_self(), text.c_str());
}

} // namespace morvex
