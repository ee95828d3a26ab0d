#pragma once

#include "daemon/HostState.h"
#include "daemon/StateFile.h"

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace morvex::daemon {

// The running daemon's state of its targets, saved to the state file after each change.
// Thread-safe; `warn` is called outside its lock.
class StateKeeper {
public:
    using Warn = std::function<void(int priority, const std::string& message)>;

    // Reads the state in `folder` (empty: no state is kept, nothing is read or written and nothing
    // is said). A file that cannot be used is said once at LOG_WARNING, moved aside and replaced by
    // a fresh state; a failing save is said once at LOG_WARNING, and once at LOG_NOTICE when saving
    // works again.
    StateKeeper(std::string folder, Warn warn);

    // The targets now configured (host name, family), in order. Targets of the file no longer
    // configured stay in it, with their history, but Targets() leaves them out. Host names compare
    // without regard to case.
    void Select(const std::vector<std::pair<std::string, std::string>>& targets);

    // The last address recorded for the target, from the file or this run.
    std::optional<std::string> LastAddress(const std::string& hostname,
                                           const std::string& family) const;

    // Stores the target's update outcome and saves. `address` (empty unless the update succeeded)
    // that differs from the last one recorded is a change: added to the history, oldest dropped
    // beyond kHistoryKept, and returned.
    std::optional<AddressChange> RecordUpdate(const std::string& hostname,
                                              const std::string& family, const LastOutcome& outcome,
                                              const std::string& address);

    // The account, which every target shares: stored on each configured target, and saved.
    void RecordAccount(std::optional<int> level, std::string expiry, bool expired);

    // The configured targets, in order.
    std::vector<HostState> Targets() const;

private:
    HostState* Find(const std::string& hostname, const std::string& family);
    const HostState* Find(const std::string& hostname, const std::string& family) const;
    HostState& FindOrAdd(const std::string& hostname, const std::string& family);
    // Saves every target; what should be said of it is added to `messages`.
    void Save(std::vector<std::pair<int, std::string>>& messages);
    void Say(const std::vector<std::pair<int, std::string>>& messages) const;

    mutable std::mutex m_mutex;
    std::optional<StateFile> m_file;
    Warn m_warn;
    std::vector<HostState> m_hosts; // the file's targets, then those added by this run
    std::vector<std::pair<std::string, std::string>> m_selected;
    bool m_saveFailing = false;
};

} // namespace morvex::daemon
