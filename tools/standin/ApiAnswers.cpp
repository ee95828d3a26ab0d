#include "standin/ApiAnswers.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>

namespace morvex::standin {
namespace {

using OrderedJson = nlohmann::ordered_json;

std::string ParamError(std::string_view what) {
    OrderedJson body;
    body["code"] = -1;
    body["desc"] = "param error: " + std::string(what);
    return body.dump();
}

// Host names compare without regard to case, as DNS does.
bool SameHostName(std::string_view a, std::string_view b) {
    // Names of different length never match, so a trailing dot counts. The unsigned char
    // parameters matter, as std::tolower is undefined for negative values.
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

} // namespace

bool HostAllowed(const Account& account, std::string_view hostname) {
    return account.hosts.empty() ||
           std::ranges::any_of(account.hosts, [hostname](const std::string& allowed) {
               return SameHostName(allowed, hostname);
           });
}

std::string NormalAnswer(ApiKind kind, const std::vector<Account>& accounts,
                         const ApiQuery& query) {
    // Checks run in a fixed order and the first failure answers: with both values empty, the reply
    // names the token.
    if (query.token.empty()) {
        return ParamError("token is missing");
    }
    if (query.hostname.empty()) {
        return ParamError("hostname is missing");
    }
    // Tokens, unlike host names, must match exactly, including case.
    const auto account = std::ranges::find(accounts, query.token, &Account::token);
    if (account == accounts.end()) {
        return ParamError("unknown token");
    }
    if (!HostAllowed(*account, query.hostname)) {
        return ParamError("hostname not allowed for this token");
    }

    OrderedJson body;
    body["code"] = 0;
    if (kind == ApiKind::Update) {
        body["desc"] = "address updated";
        body["ip"] = query.callerAddress;
        body["timeval"] = account->timeval;
    } else {
        body["desc"] = "account active";
        if (!account->expiredDatetime.empty()) {
            body["expired_datetime"] = account->expiredDatetime;
        }
        body["vip_level"] = account->vipLevel;
    }
    return body.dump();
}

} // namespace morvex::standin
