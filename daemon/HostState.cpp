/*
 * Matches a stored state to an update target, the family exactly and the host name with ASCII case
 * folded.
 */
#include "daemon/HostState.h"

#include <algorithm>

namespace morvex::daemon {
namespace {

char AsciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

} // namespace

bool IsTarget(const HostState& host, std::string_view hostname, std::string_view family) {
    // Lengths must agree too: "a.example" does not match "a.example.org".
    return host.family == family &&
           std::equal(host.hostname.begin(), host.hostname.end(), hostname.begin(), hostname.end(),
                      [](char a, char b) { return AsciiLower(a) == AsciiLower(b); });
}

} // namespace morvex::daemon
