#pragma once

#include <time.h>

namespace morvex::bench {

// CPU time the calling thread has used so far, in microseconds: the client's own cost of a call,
// whatever the service or the rest of the machine does meanwhile.
inline double ThreadCpuMicros() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
}

} // namespace morvex::bench
