/*
 * Builds and drives one update worker per configured target. The constructor prepares the state
 * folder, the shared state, the unit status and the change notifiers, then ties each target's
 * report to its runner; no worker is started until Start. Each report is given the log, unit
 * status, state and change handler it passes outcomes on to. CatchUp, Stop and GaveUpOnWorker go
 * through the runners in turn, while QueryAccount asks the service directly with the first
 * target's report.
 */
#include "daemon/TargetUpdates.h"

#include "service/ServiceClient.h"

#include <syslog.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace morvex::daemon {

std::vector<std::string> LabelsOf(const std::vector<UpdateTarget>& targets) {
    std::vector<std::string> labels;
    labels.reserve(targets.size());
    for (const UpdateTarget& target : targets) {
        labels.push_back(target.label);
    }
    return labels;
}

std::vector<std::pair<std::string, std::string>>
StateNames(const std::vector<UpdateTarget>& targets) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const UpdateTarget& target : targets) {
        names.emplace_back(target.hostname, target.familyName);
    }
    return names;
}

std::string PrepareStateFolder(const Configuration& configuration, DaemonLog& log) {
    const std::string folder = StateFolder(configuration);
    if (folder.empty()) {
        log.Write(LOG_WARNING, "no state folder (no state_dir, STATE_DIRECTORY, XDG_STATE_HOME "
                               "or HOME): no history is kept, and --status has nothing to read");
        return folder;
    }
    // ~/.local/state may not be there yet; the folder itself the state makes, private.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(folder).parent_path(), ignored);
    return folder;
}

StateKeeper::Warn WarnTo(DaemonLog& log) {
    return [&log](int priority, const std::string& message) { log.Write(priority, message); };
}

std::vector<std::unique_ptr<ChangeNotifier>> MakeNotifiers(const Configuration& configuration,
                                                           DaemonLog& log) {
    std::vector<std::unique_ptr<ChangeNotifier>> notifiers;
    if (configuration.onChange.empty() && configuration.notifyUrl.empty()) {
        return notifiers;
    }
    // One notifier per host name, in the same order: NotifierOf relies on equal positions in both
    // lists.
    for (std::size_t i = 0; i < configuration.hostnames.size(); ++i) {
        notifiers.push_back(std::make_unique<ChangeNotifier>(
            NoticeSettings{configuration.onChange, configuration.notifyUrl,
                           configuration.notifyBody},
            [&log](int priority, const std::string& message, const std::string& hostname) {
                log.Write(priority, message, {{"MORVEX_HOSTNAME", hostname}});
            }));
    }
    return notifiers;
}

ChangeNotifier* NotifierOf(const std::vector<std::unique_ptr<ChangeNotifier>>& notifiers,
                           const Configuration& configuration, const std::string& hostname) {
    const auto& hostnames = configuration.hostnames;
    // An unknown name gives the end position: with two host names that is 2, past both notifiers,
    // so the result is null. When no notifiers were made, every index is past the end and gives
    // null too.
    const auto at = std::ranges::find(hostnames, hostname);
    const auto index = static_cast<std::size_t>(at - hostnames.begin());
    return index < notifiers.size() ? notifiers[index].get() : nullptr;
}

ChangeNotice NoticeOf(const std::string& hostname, const AddressChange& change) {
    return {.hostname = hostname,
            .address = change.address,
            .previous = change.previous,
            .time = static_cast<std::time_t>(change.time)};
}

// Members are set up in the order the class declares them: m_targets must exist before m_unit
// takes its labels.
TargetUpdates::TargetUpdates(const Settings& settings, DaemonLog& log)
    : m_token(settings.token.value), m_targets(TargetsOf(settings.configuration)),
      m_unit(LabelsOf(m_targets)),
      m_state(PrepareStateFolder(settings.configuration, log), WarnTo(log)),
      m_notifiers(MakeNotifiers(settings.configuration, log)) {
    // Gives each target its entry in the state before its report is built.
    m_state.Select(StateNames(m_targets));
    const bool named = m_targets.size() > 1;
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        JournalReport::ChangeHandler changed;
        // Targets with the same host name share one notifier. The raw pointer stays good because
        // m_notifiers is declared before m_running and so destroyed after it.
        if (ChangeNotifier* notifier =
                NotifierOf(m_notifiers, settings.configuration, m_targets[i].hostname)) {
            changed = [notifier](const UpdateTarget& target, const AddressChange& change) {
                notifier->Notify(NoticeOf(target.hostname, change));
            };
        }
        // Each runner is built on the report beside it; holding the pair by pointer keeps both in
        // place while m_running grows.
        m_running.push_back(std::make_unique<Running>(log, m_unit, m_state, i, m_targets[i], named,
                                                      std::move(changed)));
    }
}

TargetUpdates::~TargetUpdates() {
    for (const auto& running : m_running) {
        running->runner.RequestStop();
    }
}

void TargetUpdates::Start() {
    // Must precede the first start: an outcome reported earlier would have its mark set again, and
    // READY=1 would wait for that target's next update.
    m_unit.ExpectFirstRound();
    for (std::size_t i = 0; i < m_targets.size(); ++i) {
        // Only the first target's worker asks for the account, which all targets share.
        const UpdateTarget& target = m_targets[i];
        // Without a thread there is nothing to report: that target stays without updates.
        m_running[i]->runner.Start({.token = m_token,
                                    .hostname = target.hostname,
                                    .family = target.family,
                                    .queryAccount = i == 0});
    }
}

void TargetUpdates::Stop(std::chrono::milliseconds limit) {
    for (const auto& running : m_running) {
        running->runner.RequestStop();
    }
    // One deadline serves all: with a limit of 5000 ms and 2000 ms spent on the first runner, the
    // second gets 3000 ms. Once it has passed, the rest get zero, not a negative wait.
    const auto deadline = std::chrono::steady_clock::now() + limit;
    for (const auto& running : m_running) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        running->runner.Stop(std::max(left, std::chrono::milliseconds::zero()));
    }
}

bool TargetUpdates::CatchUp(CatchUpReason reason) {
    bool fresh = false;
    for (const auto& running : m_running) {
        // The call stands left of || so that every runner gets it, even after one returned true.
        fresh = running->runner.CatchUp(reason) || fresh;
    }
    return fresh;
}

void TargetUpdates::QueryAccount() {
    // There is one runner per target, so having a runner also means that m_targets has a front.
    if (m_running.empty()) {
        return;
    }
    ServiceClient client(m_running.front()->report);
    client.QueryAccount(m_token, m_targets.front().hostname);
}

bool TargetUpdates::GaveUpOnWorker() const {
    return std::ranges::any_of(
        m_running, [](const auto& running) { return running->runner.GaveUpOnWorker(); });
}

} // namespace morvex::daemon
