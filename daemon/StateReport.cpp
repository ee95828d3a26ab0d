/*
 * Turns recorded host state into text for a person, on the stream given. PrintStatus looks up each
 * configured target, has its health judged from the last update's result and age, and prints a
 * heading followed by the facts known; its return value sums up the verdicts. PrintHistory gathers
 * the address changes of the matching hosts into one list sorted by time. Stored strings go
 * through OneLine before they are printed, and the state is only read.
 */
#include "daemon/StateReport.h"

#include "daemon/OneLine.h"
#include "service/StatusLine.h"

#include <algorithm>
#include <string_view>

namespace morvex::daemon {
namespace {

// A clock a little off between the update and the check is no fault; one set back is.
constexpr std::int64_t kAheadAllowed = 60;
// However short the service's interval, an update is expected at most this long after the last.
constexpr std::int64_t kStaleFloor = 600;
constexpr std::int64_t kIntervalsAllowed = 3;

std::string Label(const std::string& hostname, const std::string& family) {
    const std::string name = OneLine(hostname);
    if (family == "ipv4") {
        return name + " (IPv4)";
    }
    if (family == "ipv6") {
        return name + " (IPv6)";
    }
    return name;
}

// `seconds` (not negative) as a person reads it: "42 s", "35 min", "5 h", "3 days".
std::string Duration(std::int64_t seconds) {
    // Each unit starts at two of it, so the plural fits: 119 gives "119 s", 120 "2 min", 7200 "2
    // h" and 172800 "2 days". Division drops the rest, so 179 is also "2 min".
    if (seconds < 120) {
        return std::to_string(seconds) + " s";
    }
    if (seconds < 120 * 60) {
        return std::to_string(seconds / 60) + " min";
    }
    if (seconds < 48 * 3600) {
        return std::to_string(seconds / 3600) + " h";
    }
    return std::to_string(seconds / 86400) + " days";
}

// Why the target is not healthy, or empty when it is.
std::string Unhealthy(const HostState* host, std::int64_t now) {
    // The order matters: a missing outcome must be ruled out before it is read, and a failure is
    // named ahead of any doubt about its date.
    if (host == nullptr || !host->last) {
        return "no update recorded yet";
    }
    const LastOutcome& last = *host->last;
    if (last.result != "done") {
        return "the last update failed";
    }
    // Checked before the age, which would be negative here and so pass as recent.
    if (last.time > now + kAheadAllowed) {
        return "the last update is dated " + Duration(last.time - now) +
               " from now (was the clock set back?)";
    }
    // An interval of 300 s allows 900 s; one of 60 s would allow 180 s, so the floor raises it to
    // 600 s.
    const std::int64_t allowed =
        std::max(kIntervalsAllowed * static_cast<std::int64_t>(last.interval), kStaleFloor);
    if (now - last.time > allowed) {
        std::string why = "no update for " + Duration(now - last.time);
        // An interval of 0 gives nothing to expect, so only the age is told.
        if (last.interval > 0) {
            why += " (expected every " + Duration(last.interval) + ")";
        }
        return why;
    }
    return {};
}

void Fact(std::FILE* out, std::string_view name, const std::string& value) {
    // The precision bounds the read, as a string_view need not end in a zero byte; the width pads
    // names to 12 so that the values line up.
    std::fprintf(out, "  %-12.*s %s\n", static_cast<int>(name.size()), name.data(), value.c_str());
}

std::string LastUpdate(const LastOutcome& last, std::int64_t now) {
    // Without a stored line the time is formatted with no text; trailing spaces are cut before the
    // bracket is added.
    std::string line = last.line.empty() ? FormatStatusLine(static_cast<std::time_t>(last.time), "")
                                         : OneLine(last.line);
    while (!line.empty() && line.back() == ' ') {
        line.pop_back();
    }
    // Taking the earlier time from the later keeps Duration's argument from being negative.
    const std::string when = last.time <= now ? Duration(now - last.time) + " ago"
                                              : Duration(last.time - now) + " from now";
    return line + " (" + OneLine(last.result) + ", " + when + ")";
}

} // namespace

int PrintStatus(const std::vector<std::pair<std::string, std::string>>& targets,
                const std::vector<HostState>& state, std::int64_t now, std::FILE* out) {
    int exitValue = 0;
    bool first = true;
    for (const auto& target : targets) {
        const auto& [hostname, family] = target;
        const auto found = std::find_if(state.begin(), state.end(), [&](const HostState& host) {
            return IsTarget(host, target.first, target.second);
        });
        const HostState* host = found == state.end() ? nullptr : &*found;
        const std::string why = Unhealthy(host, now);
        // One unhealthy target is enough for 1; later healthy ones do not reset it.
        if (!why.empty()) {
            exitValue = 1;
        }
        std::fprintf(out, "%s%s: %s\n", first ? "" : "\n", Label(hostname, family).c_str(),
                     why.empty() ? "healthy" : ("unhealthy: " + why).c_str());
        first = false;
        // No entry means no facts to list; the heading has already given the reason.
        if (host == nullptr) {
            continue;
        }
        if (host->last) {
            Fact(out, "last update", LastUpdate(*host->last, now));
        }
        Fact(out, "address", host->address.empty() ? "(none yet)" : OneLine(host->address));
        if (host->level) {
            Fact(out, "level", std::to_string(*host->level));
        }
        // An account that answered without an expiry day has none: the free level.
        if (host->level || !host->expiry.empty() || host->expired) {
            std::string expiry = host->expiry.empty() ? "none" : OneLine(host->expiry);
            if (host->expired) {
                expiry += expiry.empty() ? "(expired)" : " (expired)";
            }
            Fact(out, "expiry", expiry);
        }
        if (!host->history.empty()) {
            Fact(out, "changes",
                 std::to_string(host->history.size()) + " recorded (morvexd --history)");
        }
    }
    return exitValue;
}

int PrintHistory(const std::vector<HostState>& state, const std::string& hostname, std::FILE* out) {
    struct Line {
        const AddressChange* change;
        const HostState* host;
    };
    std::vector<Line> lines;
    for (const HostState& host : state) {
        // Passing the entry's own family leaves the host name to decide, so every family recorded
        // for that name is shown.
        if (!hostname.empty() && !IsTarget(host, hostname, host.family)) {
            continue;
        }
        for (const AddressChange& change : host.history) {
            lines.push_back({&change, &host});
        }
    }
    // Stable, so that changes at the same second keep each target's own order.
    std::stable_sort(lines.begin(), lines.end(), [](const Line& left, const Line& right) {
        return left.change->time < right.change->time;
    });
    for (const Line& line : lines) {
        const AddressChange& change = *line.change;
        // A target's first address has no previous one and reads "(none) -> " and the address.
        const std::string text =
            Label(line.host->hostname, line.host->family) + "  " +
            (change.previous.empty() ? std::string("(none)") : OneLine(change.previous)) + " -> " +
            OneLine(change.address);
        std::fprintf(out, "%s\n",
                     FormatStatusLine(static_cast<std::time_t>(change.time), text).c_str());
    }
    return 0;
}

} // namespace morvex::daemon
