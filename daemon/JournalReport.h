#pragma once

#include "daemon/DaemonLog.h"
#include "daemon/UnitStatus.h"
#include "daemon/UpdateTarget.h"
#include "service/OutcomeReport.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvex::daemon {

// The running daemon's side of one target's outcomes: each status line is one log entry (with
// the host name, the call, its result, and the address, level and expiry as fields when they
// changed; named by the target's label when there are several) and goes on to the unit's status.
// Called from the target's worker and from the main thread.
class JournalReport final : public OutcomeReport {
public:
    // `target` is number `index` of the `unit`'s, whose label leads its messages when `named`.
    JournalReport(DaemonLog& log, UnitStatus& unit, std::size_t index, UpdateTarget target,
                  bool named)
        : m_log(log), m_unit(unit), m_index(index), m_target(std::move(target)), m_named(named) {}

    void Status(const StatusReport& status) override;
    void Address(const std::string& ip) override;
    void ServiceLevel(int level) override;
    void Expiry(const std::string& day, bool ended) override;

private:
    // Keeps a field for the next entry when its value differs from the one last logged.
    void Changed(const std::string& name, std::string value);

    std::mutex m_mutex;
    DaemonLog& m_log;
    UnitStatus& m_unit;
    const std::size_t m_index;
    const UpdateTarget m_target;
    const bool m_named;
    std::vector<LogField> m_logged;  // the last value logged of each field
    std::vector<LogField> m_pending; // changed since the last entry
};

// The name of a result in the log's MORVEX_RESULT field and in --once's messages.
const char* ResultName(CallResult result);

} // namespace morvex::daemon
