#pragma once

#include "service/OutcomeReport.h"

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvex::daemon {

// The unit's status (sd_notify STATUS=) and READY=1 for every target together. With one target
// its status is each outcome's line; with several, a sum of their last updates: how many
// succeeded, which failed. READY=1 follows once every target's first address update after
// ExpectFirstRound has an outcome. Called from the workers and from the main thread.
class UnitStatus {
public:
    // The targets' labels, in order.
    explicit UnitStatus(std::vector<std::string> labels);

    // Target `index` reports `status`, whose text as logged is `line`.
    void Report(std::size_t index, const StatusReport& status, const std::string& line);
    // The next address update of each target completes a first round.
    void ExpectFirstRound();

    // The sum of several targets' last updates, as the status shows it.
    static std::string Summary(const std::vector<std::string>& labels,
                               const std::vector<std::optional<CallResult>>& updates);

private:
    std::mutex m_mutex;
    const std::vector<std::string> m_labels;
    std::vector<std::optional<CallResult>> m_updates; // each target's last update
    std::vector<bool> m_roundPending;                 // its first round is still to come
    bool m_readyPending = false;
};

} // namespace morvex::daemon
