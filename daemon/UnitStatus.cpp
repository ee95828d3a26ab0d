/*
 * Collects each target's latest update result under a lock and tells systemd the unit's status.
 * Report stores a result, sends the status, then sends READY=1 once no target's first update is
 * outstanding; ExpectFirstRound arms that and has to come before the workers start.
 */
#include "daemon/UnitStatus.h"

#include "daemon/SystemdCalls.h"
#include "service/StatusLine.h"

#include <algorithm>
#include <ctime>

namespace morvex::daemon {

UnitStatus::UnitStatus(std::vector<std::string> labels)
    : m_labels(std::move(labels)), m_updates(m_labels.size()),
      m_roundPending(m_labels.size(), false) {}

std::string UnitStatus::Summary(const std::vector<std::string>& labels,
                                const std::vector<std::optional<CallResult>>& updates) {
    std::size_t done = 0;
    std::string failed;
    // With three targets, one done, b failed and one not yet heard from, the text is "1 of 3
    // updated; failed: b".
    for (std::size_t i = 0; i < labels.size() && i < updates.size(); ++i) {
        if (updates[i] == CallResult::kDone) {
            ++done;
        } else if (updates[i]) {
            failed += (failed.empty() ? "" : ", ") + labels[i];
        }
    }
    std::string text = std::to_string(done) + " of " + std::to_string(labels.size()) + " updated";
    if (!failed.empty()) {
        text += "; failed: " + failed;
    }
    return text;
}

void UnitStatus::Report(std::size_t index, const StatusReport& status, const std::string& line) {
    const std::lock_guard guard(m_mutex);
    const bool update = status.call == ServiceCall::kAddressUpdate;
    // An address update clears its target's mark whether it succeeded or failed; outcomes of other
    // calls leave the marks alone.
    if (update && index < m_updates.size()) {
        m_updates[index] = status.result;
        m_roundPending[index] = false;
    }
    if (m_labels.size() == 1) {
        NotifyServiceManager(("STATUS=" + line).c_str());
    } else if (update) {
        const std::string summary =
            "STATUS=" + FormatStatusLine(std::time(nullptr), Summary(m_labels, m_updates));
        NotifyServiceManager(summary.c_str());
    }
    if (m_readyPending &&
        std::ranges::none_of(m_roundPending, [](bool pending) { return pending; })) {
        // Cleared so that READY=1 is sent once per ExpectFirstRound.
        m_readyPending = false;
        NotifyServiceManager("READY=1");
    }
}

void UnitStatus::ExpectFirstRound() {
    const std::lock_guard guard(m_mutex);
    m_readyPending = true;
    m_roundPending.assign(m_roundPending.size(), true);
}

} // namespace morvex::daemon
