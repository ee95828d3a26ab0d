/*
 * Keeps one in-memory list of host entries behind a mutex, loads it from a state file at
 * construction and writes the whole list back after each recorded outcome or account answer.
 * Select names the targets in use and must come before RecordAccount and Targets, which walk only
 * that selection; RecordUpdate adds an entry for a target that has none. The lookup and save
 * helpers expect the lock to be held, while Say runs without it.
 */
#include "daemon/StateKeeper.h"

#include <syslog.h>

#include <algorithm>

namespace morvex::daemon {
namespace {

// The target in `hosts` (const or not), or null.
template <typename Hosts>
auto FindIn(Hosts& hosts, const std::string& hostname, const std::string& family)
    -> decltype(hosts.data()) {
    const auto found = std::find_if(hosts.begin(), hosts.end(), [&](const HostState& host) {
        return IsTarget(host, hostname, family);
    });
    return found == hosts.end() ? nullptr : &*found;
}

} // namespace

// With an empty folder m_file stays unset, which Save takes as nothing to do; the list still works
// in memory.
StateKeeper::StateKeeper(std::string folder, Warn warn) : m_warn(std::move(warn)) {
    if (folder.empty()) {
        return;
    }
    m_file.emplace(std::move(folder));
    std::string warning;
    m_hosts = m_file->Load(warning);
    if (warning.empty()) {
        return;
    }
    // The next save would write over what is there: keep it for whoever looks into it.
    std::string error;
    if (m_file->SetAside(error)) {
        warning += "; kept as " + m_file->Path() + ".damaged, starting with no state";
    } else {
        warning += "; starting with no state (" + error + ")";
    }
    Say({{LOG_WARNING, warning}});
}

void StateKeeper::Select(const std::vector<std::pair<std::string, std::string>>& targets) {
    const std::lock_guard lock(m_mutex);
    m_selected = targets;
    // Nothing is saved here: a new entry or spelling reaches the file with the next recorded
    // update or account.
    for (const auto& [hostname, family] : targets) {
        // The configuration's spelling is the one shown.
        FindOrAdd(hostname, family).hostname = hostname;
    }
}

std::optional<std::string> StateKeeper::LastAddress(const std::string& hostname,
                                                    const std::string& family) const {
    const std::lock_guard lock(m_mutex);
    const HostState* host = Find(hostname, family);
    if (host == nullptr || host->address.empty()) {
        return std::nullopt;
    }
    return host->address;
}

std::optional<AddressChange> StateKeeper::RecordUpdate(const std::string& hostname,
                                                       const std::string& family,
                                                       const LastOutcome& outcome,
                                                       const std::string& address) {
    std::vector<std::pair<int, std::string>> messages;
    std::optional<AddressChange> change;
    {
        const std::lock_guard lock(m_mutex);
        HostState& host = FindOrAdd(hostname, family);
        host.last = outcome;
        // An empty address keeps the last one, so a failed update neither clears it nor counts as
        // a change. Going from no address to A records a change with an empty previous; A again
        // records nothing; then B records A to B.
        if (!address.empty() && address != host.address) {
            change = AddressChange{outcome.time, host.address, address};
            host.history.push_back(*change);
            if (host.history.size() > kHistoryKept) {
                host.history.erase(host.history.begin(),
                                   host.history.end() - static_cast<std::ptrdiff_t>(kHistoryKept));
            }
            host.address = address;
        }
        // Saved even when the address stayed the same, since the outcome is new.
        Save(messages);
    }
    // The mutex is not recursive: a callback run under the lock that used this object again would
    // deadlock.
    Say(messages);
    return change;
}

void StateKeeper::RecordAccount(std::optional<int> level, std::string expiry, bool expired) {
    std::vector<std::pair<int, std::string>> messages;
    {
        const std::lock_guard lock(m_mutex);
        for (const auto& [hostname, family] : m_selected) {
            HostState& host = FindOrAdd(hostname, family);
            host.level = level;
            host.expiry = expiry;
            host.expired = expired;
        }
        Save(messages);
    }
    Say(messages);
}

std::vector<HostState> StateKeeper::Targets() const {
    const std::lock_guard lock(m_mutex);
    std::vector<HostState> targets;
    for (const auto& [hostname, family] : m_selected) {
        if (const HostState* host = Find(hostname, family)) {
            // Copied under the lock, so the caller can read the result while workers go on
            // recording.
            targets.push_back(*host);
        }
    }
    return targets;
}

HostState* StateKeeper::Find(const std::string& hostname, const std::string& family) {
    return FindIn(m_hosts, hostname, family);
}

const HostState* StateKeeper::Find(const std::string& hostname, const std::string& family) const {
    return FindIn(m_hosts, hostname, family);
}

HostState& StateKeeper::FindOrAdd(const std::string& hostname, const std::string& family) {
    if (HostState* host = Find(hostname, family)) {
        return *host;
    }
    // Adding may move every entry, so an earlier pointer or reference into m_hosts must not be
    // used after this.
    HostState& host = m_hosts.emplace_back();
    host.hostname = hostname;
    host.family = family;
    return host;
}

void StateKeeper::Save(std::vector<std::pair<int, std::string>>& messages) {
    if (!m_file) {
        return;
    }
    std::string error;
    const bool saved = m_file->Save(m_hosts, error);
    // Only a turn from working to failing or back gives a message: fail, fail, success yields one
    // warning, nothing, then one notice.
    if (!saved && !m_saveFailing) {
        messages.emplace_back(
            LOG_WARNING,
            error + "; no history is kept across a restart until it can be (tried again at each "
                    "update)");
    } else if (saved && m_saveFailing) {
        messages.emplace_back(LOG_NOTICE, "state saved again to " + m_file->Path());
    }
    m_saveFailing = !saved;
}

void StateKeeper::Say(const std::vector<std::pair<int, std::string>>& messages) const {
    // Calling an empty std::function would throw.
    if (!m_warn) {
        return;
    }
    for (const auto& [priority, message] : messages) {
        m_warn(priority, message);
    }
}

} // namespace morvex::daemon
