#pragma once

#include "daemon/ChangeNotifier.h"
#include "daemon/DaemonLog.h"
#include "daemon/JournalReport.h"
#include "daemon/Settings.h"
#include "daemon/StateKeeper.h"
#include "daemon/UnitStatus.h"
#include "daemon/UpdateTarget.h"
#include "worker/CatchUpReason.h"
#include "worker/UpdateRunner.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace morvex::daemon {

// The running daemon's workers: one per target of the settings, each with its own report, all
// sharing the token, the account query (asked with the first host name) and, through the service
// layer, the host cursor and the one-request-at-a-time lock. Used from the main thread only.
class TargetUpdates {
public:
    TargetUpdates(const Settings& settings, DaemonLog& log);
    // Stops and cuts off what still runs, without waiting (see UpdateRunner).
    ~TargetUpdates();
    TargetUpdates(const TargetUpdates&) = delete;
    TargetUpdates& operator=(const TargetUpdates&) = delete;

    // Starts every worker; READY=1 follows once each has had its first update.
    void Start();
    // Tells every worker to stop, then waits for them, at most `limit` in all.
    void Stop(std::chrono::milliseconds limit);
    // Brings every worker's next update forward; true when that was news to any of them.
    bool CatchUp(CatchUpReason reason);
    // The hourly account query, with the first host name, on the calling thread.
    void QueryAccount();
    // True once a worker was cut off (see UpdateRunner::GaveUpOnWorker).
    bool GaveUpOnWorker() const;

    const std::vector<UpdateTarget>& Targets() const { return m_targets; }

private:
    struct Running {
        Running(DaemonLog& log, UnitStatus& unit, StateKeeper& state, std::size_t index,
                const UpdateTarget& target, bool named, JournalReport::ChangeHandler changed)
            : report(log, unit, state, index, target, named, std::move(changed)), runner(report) {}
        JournalReport report;
        UpdateRunner runner;
    };

    const std::string m_token;
    const std::vector<UpdateTarget> m_targets;
    UnitStatus m_unit;
    StateKeeper m_state;
    // One per host name, when on_change or notify_url is set; outlives the reports that use it.
    std::vector<std::unique_ptr<ChangeNotifier>> m_notifiers;
    std::vector<std::unique_ptr<Running>> m_running; // one per target, in its order
};

// The labels of `targets`, in order.
std::vector<std::string> LabelsOf(const std::vector<UpdateTarget>& targets);

// The folder of `configuration`'s state (StateFolder), its parents made when missing; where there
// is none, says once on `log` that no history is kept.
std::string PrepareStateFolder(const Configuration& configuration, DaemonLog& log);
// What the state has to say goes to `log`.
StateKeeper::Warn WarnTo(DaemonLog& log);

// The notifier of each host name of `configuration` (in the order of its host names), when it
// names on_change or notify_url; none otherwise. Each says what it did on `log`.
std::vector<std::unique_ptr<ChangeNotifier>> MakeNotifiers(const Configuration& configuration,
                                                           DaemonLog& log);
// The notifier of `hostname` among those MakeNotifiers made, or null.
ChangeNotifier* NotifierOf(const std::vector<std::unique_ptr<ChangeNotifier>>& notifiers,
                           const Configuration& configuration, const std::string& hostname);
// What a notifier is told of a target's change.
ChangeNotice NoticeOf(const std::string& hostname, const AddressChange& change);

// (host name, family) of each target, as the state names them.
std::vector<std::pair<std::string, std::string>>
StateNames(const std::vector<UpdateTarget>& targets);

} // namespace morvex::daemon
