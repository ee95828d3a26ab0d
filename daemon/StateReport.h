#pragma once

#include "daemon/HostState.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace morvex::daemon {

// `morvexd --status`: one block per configured target (host name, family) of what `state` holds
// of it at `now` (Unix seconds), headed healthy or unhealthy and why. 0 when every target's last
// update was done and is recent (within three of its intervals, and at least ten minutes), else 1.
int PrintStatus(const std::vector<std::pair<std::string, std::string>>& targets,
                const std::vector<HostState>& state, std::int64_t now, std::FILE* out);

// `morvexd --history [HOSTNAME]`: every address change of `state`'s targets (those of `hostname`
// alone when not empty), oldest first, one line each in local time. Nothing for a host name
// without any; 0.
int PrintHistory(const std::vector<HostState>& state, const std::string& hostname, std::FILE* out);

} // namespace morvex::daemon
