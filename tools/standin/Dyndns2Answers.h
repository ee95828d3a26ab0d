#pragma once

#include "standin/StandInService.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace morvex::standin {

// Two small endpoints in the customary dyndns2 form, so that other DDNS clients can be run
// against the stand-in side by side with the program (bench/peers).
inline constexpr std::string_view kCheckIpPath = "/checkip";
inline constexpr std::string_view kNicUpdatePath = "/nic/update";

// The customary check IP page, naming `callerAddress`.
std::string CheckIpPage(std::string_view callerAddress);

// The password of an HTTP Basic `Authorization` header value; nothing when the header is not
// Basic or does not decode to "user:password".
std::optional<std::string> BasicAuthPassword(std::string_view authorization);

struct NicUpdateQuery {
    std::optional<std::string> password; // from the Authorization header
    std::optional<std::string> hostname; // the `hostname` parameter: names separated by commas
    std::string_view myip;               // empty or not an address: the caller's address is used
    std::string_view callerAddress;
};

// Answers address updates the dyndns2 way, remembering the last address of each account's host
// names so that a repeat answers "nochg". Not thread-safe: the service guards it with its mutex.
class NicUpdates {
public:
    // One line per host name: "good A", "nochg A", "notfqdn" or "nohost"; a single "badauth" for
    // a missing or unknown token, a single "notfqdn" when no host name is given.
    std::string Answer(const std::vector<Account>& accounts, const NicUpdateQuery& query);

private:
    std::map<std::pair<std::string, std::string>, std::string> m_lastAddress; // (token, host)
};

} // namespace morvex::standin
