/*
 * Builds the home page as one string, with a list item for each account. Tokens and host names
 * pass through EscapeHtml on their way into the page, while the fixed markup around them is added
 * as it is.
 */
#include "standin/HomePage.h"

#include <string_view>

namespace morvex::standin {
namespace {

// Works character by character on the input, so the ampersands it adds are not escaped again:
// "a<b" becomes "a&lt;b".
std::string EscapeHtml(std::string_view text) {
    std::string escaped;
    for (const char c : text) {
        switch (c) {
        case '&':
            escaped += "&amp;";
            break;
        case '<':
            escaped += "&lt;";
            break;
        case '>':
            escaped += "&gt;";
            break;
        case '"':
            escaped += "&quot;";
            break;
        default:
            escaped += c;
        }
    }
    return escaped;
}

// Only the demo token is public; others show just enough to tell them apart.
std::string ShownToken(const std::string& token) {
    if (token == DemoAccount().token) {
        return EscapeHtml(token);
    }
    // Cuts before escaping, so that an entity is not split: "a<bcd" shows as "a&lt;b" and an
    // ellipsis.
    return EscapeHtml(token.substr(0, 3)) + "&hellip;";
}

std::string ShownHosts(const Account& account) {
    // An empty host list stands for no restriction, so it must not be shown as a blank.
    if (account.hosts.empty()) {
        return "any host name";
    }
    std::string hosts;
    for (const std::string& host : account.hosts) {
        hosts += (hosts.empty() ? "" : ", ") + EscapeHtml(host);
    }
    return hosts;
}

} // namespace

std::string HomePage(const std::vector<Account>& accounts) {
    std::string page = "<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\">"
                       "<title>morvex stand-in service</title></head><body>\n"
                       "<h1>morvex stand-in service</h1>\n"
                       "<p>A local stand-in for the dynamic-DNS service, for tests and "
                       "development. The demo token is <code>demo-token</code>.</p>\n<ul>\n";
    // Items appear in the order of the vector.
    for (const Account& account : accounts) {
        page += "<li><code>" + ShownToken(account.token) + "</code>: " + ShownHosts(account) +
                ", VIP level " + std::to_string(account.vipLevel) + "</li>\n";
    }
    return page + "</ul>\n</body></html>\n";
}

} // namespace morvex::standin
