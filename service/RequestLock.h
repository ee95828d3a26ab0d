#pragma once

#include <mutex>

namespace morvex {

// The one lock that lets a single request to the service run at a time in the process. Made on
// first use (thread-safe) and kept until the process ends.
std::mutex& RequestLock();

} // namespace morvex
