/*
 * Answers the two dyndns2-style endpoints: the check IP page and the address update. For an
 * update, BasicAuthPassword extracts the password, which NicUpdates::Answer matches against the
 * account tokens; the user name plays no part. Answer then handles the host names one by one and
 * keeps the last address of each in m_lastAddress, which carries over between calls.
 */
#include "standin/Dyndns2Answers.h"

#include "standin/ApiAnswers.h"

#include <arpa/inet.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <ranges>

namespace morvex::standin {
namespace {

int Base64Value(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    return c == '+' ? 62 : c == '/' ? 63 : -1;
}

// Collects 6 bits per character and emits a byte once 8 are there. "TWE=" gives 19, 22, 4: after
// 12 bits comes 77 ('M'), after 6 more 97 ('a'), and the 2 bits left over are dropped.
std::optional<std::string> DecodeBase64(std::string_view text) {
    while (!text.empty() && text.back() == '=') {
        text.remove_suffix(1);
    }
    std::string decoded;
    unsigned bits = 0;
    int count = 0;
    for (const char c : text) {
        const int value = Base64Value(c);
        if (value < 0) {
            return std::nullopt;
        }
        // Old bits shift out at the top, which does no harm: only the low bits not yet emitted are
        // read.
        bits = (bits << 6) | static_cast<unsigned>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            decoded += static_cast<char>((bits >> count) & 0xff);
        }
    }
    return decoded;
}

std::string Lower(std::string_view text) {
    std::string lower(text);
    // Taking unsigned char matters, since std::tolower is undefined for negative values other than
    // EOF.
    std::ranges::transform(lower, lower.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

bool IsAddress(std::string_view text) {
    // inet_pton needs a terminated string, which a string_view does not promise. The parsed bytes
    // are not used, only the verdict.
    const std::string address(text);
    std::array<unsigned char, 16> bytes{};
    return inet_pton(AF_INET, address.c_str(), bytes.data()) == 1 ||
           inet_pton(AF_INET6, address.c_str(), bytes.data()) == 1;
}

// A name with at least one dot between non-empty labels.
bool IsFullyQualified(std::string_view name) {
    return name.find('.') != std::string_view::npos && !name.starts_with('.') &&
           !name.ends_with('.') && name.find("..") == std::string_view::npos;
}

} // namespace

std::string CheckIpPage(std::string_view callerAddress) {
    return "<html><head><title>Current IP Check</title></head><body>Current IP Address: " +
           std::string(callerAddress) + "</body></html>";
}

std::optional<std::string> BasicAuthPassword(std::string_view authorization) {
    constexpr std::string_view kScheme = "basic ";
    if (authorization.size() < kScheme.size() ||
        Lower(authorization.substr(0, kScheme.size())) != kScheme) {
        return std::nullopt;
    }
    authorization.remove_prefix(kScheme.size());
    while (authorization.starts_with(' ')) {
        authorization.remove_prefix(1);
    }
    const auto credentials = DecodeBase64(authorization);
    if (!credentials) {
        return std::nullopt;
    }
    // The first colon ends the user name, so a password may contain colons: "user:a:b" gives
    // "a:b".
    const auto colon = credentials->find(':');
    if (colon == std::string::npos) {
        return std::nullopt;
    }
    return credentials->substr(colon + 1);
}

std::string NicUpdates::Answer(const std::vector<Account>& accounts, const NicUpdateQuery& query) {
    // A missing password takes the same path as an unknown token, and both end in "badauth" before
    // the host names are looked at.
    const auto account = query.password
                             ? std::ranges::find(accounts, *query.password, &Account::token)
                             : accounts.end();
    if (account == accounts.end()) {
        return "badauth";
    }
    if (!query.hostname || query.hostname->empty()) {
        return "notfqdn";
    }
    const std::string_view address = IsAddress(query.myip) ? query.myip : query.callerAddress;
    std::string answer;
    // An empty part, as in "a.example,,b.example", still gets its own "notfqdn" line, so answer
    // lines match the names by position.
    for (const auto part : std::views::split(*query.hostname, ',')) {
        const std::string_view host(part.begin(), part.end());
        std::string line;
        if (!IsFullyQualified(host)) {
            line = "notfqdn";
        } else if (!HostAllowed(*account, host)) {
            line = "nohost";
        } else {
            // A new pair starts with an empty string, which differs from a real address and so
            // yields "good". Lowering the host makes "Home.example" and "home.example" share one
            // entry.
            std::string& last = m_lastAddress[{account->token, Lower(host)}];
            line = (last == address ? "nochg " : "good ") + std::string(address);
            last = address;
        }
        answer += (answer.empty() ? "" : "\n") + line;
    }
    return answer;
}

} // namespace morvex::standin
