#include "daemon/SignalChannel.h"

#include <pthread.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

namespace morvex::daemon {
namespace {

sigset_t DaemonSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGTERM, SIGINT, SIGHUP, SIGUSR1}) {
        sigaddset(&signals, signal);
    }
    return signals;
}

} // namespace

SignalChannel::SignalChannel() : m_signals(DaemonSignals()) {
    pthread_sigmask(SIG_BLOCK, &m_signals, nullptr);
    m_fd = UniqueFd(signalfd(-1, &m_signals, SFD_NONBLOCK | SFD_CLOEXEC));
    if (!m_fd) {
        throw std::system_error(errno, std::generic_category(), "signalfd");
    }
}

int SignalChannel::Take() {
    signalfd_siginfo info{};
    for (;;) {
        const ssize_t got = read(m_fd.Get(), &info, sizeof info);
        if (got == static_cast<ssize_t>(sizeof info)) {
            return static_cast<int>(info.ssi_signo);
        }
        if (got < 0 && errno == EINTR) {
            continue;
        }
        return 0;
    }
}

} // namespace morvex::daemon
