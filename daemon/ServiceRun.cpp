#include "daemon/ServiceRun.h"

#include "daemon/JournalReport.h"
#include "daemon/SystemdCalls.h"
#include "worker/StartStopView.h"
#include "worker/UpdateController.h"

#include <signal.h>
#include <syslog.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace morvex::daemon {
namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kAccountQueryPeriod = std::chrono::hours(1);

sigset_t StopAndReloadSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGTERM);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGHUP);
    return signals;
}

// The daemon's side of the Start steps: the fields hold the configured values. Nothing is stored
// (the configuration file is the administrator's) and there are no buttons to switch.
class ConfiguredFields final : public StartStopView, public StartSettings {
public:
    ConfiguredFields(const Settings& settings, DaemonLog& log) : m_settings(settings), m_log(log) {}

    void ReadFields(std::string& token, std::string& hostname) override {
        token = m_settings.token.value;
        hostname = m_settings.configuration.hostname;
    }
    // Only for an empty token or host name, which reading the settings has refused already.
    void ShowMessage(const std::string& text) override { m_log.Write(LOG_ERR, text); }
    void ShowRunning(bool) override {}
    void StoreToken(const std::string&) override {}
    void StoreHostname(const std::string&) override {}

private:
    const Settings& m_settings;
    DaemonLog& m_log;
};

// Waits for one of the blocked signals until `deadline`; 0 when the deadline came first.
int WaitForSignal(const sigset_t& signals, Clock::time_point deadline) {
    for (;;) {
        const auto left = std::max(deadline - Clock::now(), Clock::duration::zero());
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
        const timespec timeout{static_cast<time_t>(seconds.count()),
                               static_cast<long>(std::chrono::nanoseconds(left - seconds).count())};
        const int signal = sigtimedwait(&signals, nullptr, &timeout);
        if (signal > 0) {
            return signal;
        }
        if (errno == EAGAIN) {
            return 0;
        }
        // EINTR: a signal not waited for (a stop and continue); wait on.
    }
}

std::string StartedText(const Settings& settings) {
    return "updating " + settings.configuration.hostname + " (configuration " +
           settings.configuration.path + ", token from " + settings.token.source + ")";
}

} // namespace

int RunService(Settings settings, const std::string& path, DaemonLog& log) {
    // Blocked before the worker is made, which keeps the mask: every thread leaves these signals
    // to this loop.
    const sigset_t signals = StopAndReloadSignals();
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);
    JournalReport report(log);
    ConfiguredFields fields(settings, log);
    UpdateController controller(fields, fields, report);

    log.Write(LOG_INFO, StartedText(settings));
    report.ExpectFirstRound();
    controller.OnBnClickedStart();
    auto nextQuery = Clock::now() + kAccountQueryPeriod;
    for (;;) {
        const int signal = WaitForSignal(signals, nextQuery);
        if (signal == 0) {
            controller.OnHourlyTimer(settings.token.value, settings.configuration.hostname);
            nextQuery = Clock::now() + kAccountQueryPeriod;
            continue;
        }
        if (signal != SIGHUP) {
            break;
        }
        try {
            Settings reread = ReadSettings(path, std::getenv("CREDENTIALS_DIRECTORY"));
            NotifyServiceManager("RELOADING=1");
            controller.OnBnClickedStop();
            settings = std::move(reread);
            log.Write(LOG_INFO, "configuration read again; " + StartedText(settings));
            if (settings.token.fromCredential) {
                // systemd hands the service its credentials when it starts it, not on a reload.
                log.Write(LOG_NOTICE, std::string("the credential ") + kCredentialName +
                                          " is the one systemd passed at start: a changed token "
                                          "takes effect after systemctl restart morvexd");
            }
            report.ExpectFirstRound();
            controller.OnBnClickedStart();
            nextQuery = Clock::now() + kAccountQueryPeriod;
        } catch (const ConfigurationError& error) {
            log.Write(LOG_ERR, std::string("configuration not taken, the updates go on as they "
                                           "were: ") +
                                   error.what());
        }
    }

    NotifyServiceManager("STOPPING=1");
    log.Write(LOG_INFO, "stopping");
    controller.OnBnClickedStop();
    if (controller.GaveUpOnWorker()) {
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
