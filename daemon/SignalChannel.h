#pragma once

#include "common/UniqueFd.h"

#include <signal.h>

namespace morvex::daemon {

// The running daemon's signals, read as a file descriptor (signalfd) in its main loop: SIGTERM
// and SIGINT (stop), SIGHUP (read the configuration again), SIGUSR1 (update now).
class SignalChannel {
public:
    // Blocks the signals in the calling thread, and so in every thread it makes afterwards: make
    // it in the main thread before any other thread. Throws std::system_error when no signalfd
    // can be made.
    SignalChannel();

    // Non-blocking and close-on-exec; readable when a signal is pending.
    int Fd() const { return m_fd.Get(); }
    // The next pending signal, or 0 when none is.
    int Take();

private:
    sigset_t m_signals;
    UniqueFd m_fd;
};

} // namespace morvex::daemon
