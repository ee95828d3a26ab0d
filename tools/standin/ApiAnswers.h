#pragma once

#include "standin/StandInService.h"

#include <string>
#include <string_view>
#include <vector>

namespace morvex::standin {

enum class ApiKind {
    Update, // address update
    Status, // account status
};

inline constexpr std::string_view kUpdatePath = "/api/dyndns/v2/update";
inline constexpr std::string_view kStatusPath = "/api/dyndns";

struct ApiQuery {
    std::string_view token;    // empty when missing
    std::string_view hostname; // empty when missing
    std::string_view callerAddress;
};

// Whether `account` may update `hostname` (compared without regard to case, as DNS does).
bool HostAllowed(const Account& account, std::string_view hostname);

// The JSON body the service answers with (always with status 200) when no fault is injected.
std::string NormalAnswer(ApiKind kind, const std::vector<Account>& accounts, const ApiQuery& query);

} // namespace morvex::standin
