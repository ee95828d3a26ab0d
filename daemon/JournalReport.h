#pragma once

#include "daemon/DaemonLog.h"
#include "service/OutcomeReport.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace morvex::daemon {

// The running daemon's side of the outcomes: each status line is one log entry (with the call,
// its result, and the address, level and expiry as fields when they changed) and becomes the
// unit's status (sd_notify STATUS=). READY=1 follows the first address update's outcome after
// ExpectFirstRound. Called from the worker and from the main thread.
class JournalReport final : public OutcomeReport {
public:
    explicit JournalReport(DaemonLog& log) : m_log(log) {}

    void Status(const StatusReport& status) override;
    void Address(const std::string& ip) override;
    void ServiceLevel(int level) override;
    void Expiry(const std::string& day, bool ended) override;

    // The next address update's outcome completes a first round: READY=1 is sent after it.
    void ExpectFirstRound();

private:
    // Keeps a field for the next entry when its value differs from the one last logged.
    void Changed(const std::string& name, std::string value);

    std::mutex m_mutex;
    DaemonLog& m_log;
    bool m_readyPending = false;
    std::vector<LogField> m_logged;  // the last value logged of each field
    std::vector<LogField> m_pending; // changed since the last entry
};

// The name of a result in the log's MORVEX_RESULT field and in --once's messages.
const char* ResultName(CallResult result);

} // namespace morvex::daemon
