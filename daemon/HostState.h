#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::daemon {

// One change of a target's address, as the service saw it.
struct AddressChange {
    std::int64_t time = 0; // Unix seconds
    std::string previous;  // empty: the first address recorded for the target
    std::string address;

    friend bool operator==(const AddressChange&, const AddressChange&) = default;
};

// How the most recent address update of a target ended.
struct LastOutcome {
    std::int64_t time = 0; // Unix seconds of the update's outcome
    std::string result;    // "done", "refused", "http-error", "no-answer", "unreadable"
    std::string line;      // the status line as logged ("2027-01-05 12:00:00  同步成功")
    int interval = 0;      // seconds between updates in force after it (the service's)

    friend bool operator==(const LastOutcome&, const LastOutcome&) = default;
};

// What is kept of one update target (a host name and an address family) from run to run.
struct HostState {
    std::string hostname;
    // The address family the target is updated over, as the state file names it: "any" (the
    // system chooses), "ipv4", "ipv6".
    std::string family;
    std::optional<LastOutcome> last; // the most recent address update's outcome
    std::string address;             // the last address the service saw; empty: none yet
    std::optional<int> level;        // the account's service level, when known
    std::string expiry;              // the account's expiry day as the service gave it; empty: none
    bool expired = false;
    std::vector<AddressChange> history; // oldest first, at most kHistoryKept

    friend bool operator==(const HostState&, const HostState&) = default;
};

inline constexpr std::size_t kHistoryKept = 1000;

// Whether `host` is the target `hostname` (compared without regard to ASCII case, as DNS does)
// over `family`.
bool IsTarget(const HostState& host, std::string_view hostname, std::string_view family);

} // namespace morvex::daemon
