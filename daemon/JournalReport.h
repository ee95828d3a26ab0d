#pragma once

#include "daemon/DaemonLog.h"
#include "daemon/HostState.h"
#include "daemon/StateKeeper.h"
#include "daemon/UnitStatus.h"
#include "daemon/UpdateTarget.h"
#include "service/OutcomeReport.h"

#include <cstddef>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvex::daemon {

// The running daemon's side of one target's outcomes: each status line is one log entry (with
// the host name, the call, its result, and the address, level and expiry as fields when they
// changed; named by the target's label when there are several) and goes on to the unit's status;
// each update's outcome, and the account, to the state. A changed address is one more entry, and
// goes to `changed` (never the first one recorded). Called from the target's worker and from the
// main thread.
class JournalReport final : public OutcomeReport {
public:
    using ChangeHandler = std::function<void(const UpdateTarget&, const AddressChange&)>;

    // `target` is number `index` of the `unit`'s, whose label leads its messages when `named`.
    JournalReport(DaemonLog& log, UnitStatus& unit, StateKeeper& state, std::size_t index,
                  UpdateTarget target, bool named, ChangeHandler changed)
        : m_log(log), m_unit(unit), m_state(state), m_index(index), m_target(std::move(target)),
          m_named(named), m_changed(std::move(changed)) {}

    void Status(const StatusReport& status) override;
    void Address(const std::string& ip) override;
    void ServiceLevel(int level) override;
    void Expiry(const std::string& day, bool ended) override;

private:
    // Keeps a field for the next entry when its value differs from the one last logged.
    void Changed(const std::string& name, std::string value);
    // Stores an update's outcome; logs and hands on a change of address.
    void Record(const StatusReport& status);

    std::mutex m_mutex;
    DaemonLog& m_log;
    UnitStatus& m_unit;
    StateKeeper& m_state;
    const std::size_t m_index;
    const UpdateTarget m_target;
    const bool m_named;
    const ChangeHandler m_changed;
    std::string m_address;      // of the update being reported
    std::optional<int> m_level; // the account's, until its expiry comes

    std::vector<LogField> m_logged;  // the last value logged of each field
    std::vector<LogField> m_pending; // changed since the last entry
};

// The name of a result in the log's MORVEX_RESULT field and in --once's messages.
const char* ResultName(CallResult result);

// An address update's outcome as the state keeps it, stamped now; both the service and --once
// record it so.
LastOutcome UpdateOutcome(const StatusReport& status);

} // namespace morvex::daemon
