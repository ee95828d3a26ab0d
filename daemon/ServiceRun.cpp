#include "daemon/ServiceRun.h"

#include "common/linux/NetworkChangeWatch.h"
#include "common/linux/WakeUpWatch.h"
#include "daemon/SignalChannel.h"
#include "daemon/SystemdCalls.h"
#include "daemon/TargetUpdates.h"

#include <poll.h>
#include <syslog.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <system_error>

namespace morvex::daemon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kAccountQueryPeriod = std::chrono::hours(1);
// How long a stop waits for the workers, all together.
constexpr std::chrono::milliseconds kStopWait{5000};

std::string StartedText(const Settings& settings) {
    return "updating " + HostnameList(settings.configuration) + " (configuration " +
           settings.configuration.path + ", token from " + settings.token.source + ")";
}

// Opens a watch; where it cannot be had, says so once and the updates keep the service's
// interval.
template <typename Watch>
void OpenWatch(std::optional<Watch>& watch, DaemonLog& log, std::string_view what) {
    try {
        watch.emplace();
    } catch (const std::system_error& error) {
        log.Write(LOG_WARNING, std::string(what) + " not watched (" + error.what() +
                                   "): the updates keep the service's interval");
    }
}

struct Reason {
    const char* text;  // in the message
    const char* field; // MORVEX_CATCHUP
};

Reason Describe(CatchUpReason reason) {
    switch (reason) {
    case CatchUpReason::kRequest:
        return {"request (SIGUSR1)", "request"};
    case CatchUpReason::kNetworkChange:
        return {"network change", "network-change"};
    case CatchUpReason::kResume:
        return {"resume from sleep", "resume"};
    }
    return {"unknown", "unknown"};
}

// One entry per update brought forward, naming why; more events for the same update say nothing.
void CatchUp(TargetUpdates& updates, DaemonLog& log, CatchUpReason reason) {
    if (updates.CatchUp(reason)) {
        const Reason described = Describe(reason);
        log.Write(LOG_INFO, std::string("next update brought forward: ") + described.text,
                  {{"MORVEX_CATCHUP", described.field}});
    }
}

// How long poll may wait: until `deadline`, rounded up to the millisecond.
int PollTimeout(Clock::time_point deadline) {
    const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
    const auto milliseconds = std::chrono::ceil<std::chrono::milliseconds>(left).count();
    return static_cast<int>(std::min<std::chrono::milliseconds::rep>(milliseconds, INT_MAX));
}

} // namespace

int RunService(Settings settings, const Options& options, DaemonLog& log) {
    // Made before the workers, which keep the signal mask: every thread leaves these signals to
    // this loop.
    SignalChannel signals;
    auto updates = std::make_unique<TargetUpdates>(settings, log);
    bool gaveUpOnWorker = false;

    log.Write(LOG_INFO, StartedText(settings));
    std::optional<NetworkChangeWatch> network;
    OpenWatch(network, log, "network changes");
    // Opening it waits for nothing: the bus answers, late or never, inside the loop below, and the
    // first update and READY=1 do not wait for it.
    std::optional<WakeUpWatch> resume;
    OpenWatch(resume, log, "wake-ups from sleep");
    updates->Start();
    auto nextQuery = Clock::now() + kAccountQueryPeriod;
    bool stopping = false;
    while (!stopping) {
        // Slots left with fd -1 are not watched.
        std::array<pollfd, 3> watched{{{signals.Fd(), POLLIN, 0},
                                       {network ? network->Fd() : -1, POLLIN, 0},
                                       {resume ? resume->Fd() : -1, 0, 0}}};
        Clock::time_point deadline = nextQuery;
        if (resume) {
            watched[2].events = resume->Events();
            deadline = std::min(deadline, resume->Deadline().value_or(deadline));
        }
        if (poll(watched.data(), watched.size(), PollTimeout(deadline)) < 0 && errno != EINTR) {
            throw std::system_error(errno, std::generic_category(), "poll");
        }

        if (Clock::now() >= nextQuery) {
            updates->QueryAccount();
            nextQuery = Clock::now() + kAccountQueryPeriod;
        }
        if (network && watched[1].revents != 0 && network->ReadChanges()) {
            CatchUp(*updates, log, CatchUpReason::kNetworkChange);
        }
        if (resume) {
            try {
                if (resume->Process() > 0) {
                    CatchUp(*updates, log, CatchUpReason::kResume);
                }
            } catch (const std::system_error& error) {
                log.Write(LOG_WARNING, std::string("wake-ups from sleep no longer watched (") +
                                           error.what() +
                                           "): the updates keep the service's interval");
                resume.reset();
            }
        }
        for (int signal = signals.Take(); signal != 0 && !stopping; signal = signals.Take()) {
            if (signal == SIGUSR1) {
                CatchUp(*updates, log, CatchUpReason::kRequest);
                continue;
            }
            if (signal != SIGHUP) {
                stopping = true;
                break;
            }
            try {
                Settings reread = ReadSettings(options.configuration, options.configurationNamed,
                                               std::getenv("CREDENTIALS_DIRECTORY"));
                NotifyServiceManager("RELOADING=1");
                updates->Stop(kStopWait);
                gaveUpOnWorker = gaveUpOnWorker || updates->GaveUpOnWorker();
                settings = std::move(reread);
                updates = std::make_unique<TargetUpdates>(settings, log);
                log.Write(LOG_INFO, "configuration read again; " + StartedText(settings));
                if (settings.token.fromCredential) {
                    // systemd hands the service its credentials when it starts it, not on a
                    // reload.
                    log.Write(LOG_NOTICE, std::string("the credential ") + kCredentialName +
                                              " is the one systemd passed at start: a changed "
                                              "token takes effect after systemctl restart morvexd");
                }
                updates->Start();
                nextQuery = Clock::now() + kAccountQueryPeriod;
            } catch (const ConfigurationError& error) {
                log.Write(LOG_ERR, std::string("configuration not taken, the updates go on as "
                                               "they were: ") +
                                       error.what());
            }
        }
    }

    NotifyServiceManager("STOPPING=1");
    log.Write(LOG_INFO, "stopping");
    updates->Stop(kStopWait);
    if (gaveUpOnWorker || updates->GaveUpOnWorker()) {
        // A worker still inside its request uses the process's request state: end at once
        // rather than tear that down under it.
        log.Write(LOG_WARNING, "stopped; a request was still running and is left unfinished");
        std::fflush(stdout);
        std::_Exit(EXIT_SUCCESS);
    }
    log.Write(LOG_INFO, "stopped");
    return EXIT_SUCCESS;
}

} // namespace morvex::daemon
