#include "daemon/NoticeBody.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>

namespace morvex::daemon {
namespace {

constexpr std::string_view kJsonType = "application/json";
constexpr std::string_view kTextType = "text/plain; charset=utf-8";

constexpr std::array<std::string_view, 4> kPlaceholders = {"{hostname}", "{address}", "{previous}",
                                                           "{time}"};

// A '{' that opens a placeholder starts a line of text ("{hostname} is now {address}"), not an
// object.
bool IsJsonTemplate(std::string_view templ) {
    const std::size_t first = templ.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) {
        return false;
    }
    const std::string_view start = templ.substr(first);
    if (start.front() == '[') {
        return true;
    }
    return start.front() == '{' &&
           std::none_of(kPlaceholders.begin(), kPlaceholders.end(),
                        [start](std::string_view name) { return start.starts_with(name); });
}

// `value` as it stands between the quotes of a JSON string. Invalid UTF-8 becomes U+FFFD, as it
// does in the default object, so the body always parses.
std::string JsonEscaped(const std::string& value) {
    const std::string quoted =
        nlohmann::json(value).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

} // namespace

NoticeBody MakeNoticeBody(std::string_view templ, const ChangeNotice& notice) {
    const std::string time = NoticeTime(notice.time);
    if (templ.empty()) {
        const nlohmann::json object = {{"hostname", notice.hostname},
                                       {"address", notice.address},
                                       {"previous", notice.previous},
                                       {"time", time}};
        return {object.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
                std::string(kJsonType)};
    }
    const bool json = IsJsonTemplate(templ);
    const std::array<const std::string*, 4> values = {&notice.hostname, &notice.address,
                                                      &notice.previous, &time};
    NoticeBody body{.text = {}, .contentType = std::string(json ? kJsonType : kTextType)};
    // One pass, so a value that itself reads "{address}" is never replaced again.
    std::size_t at = 0;
    while (at < templ.size()) {
        const std::size_t brace = templ.find('{', at);
        if (brace == std::string_view::npos) {
            body.text += templ.substr(at);
            break;
        }
        body.text += templ.substr(at, brace - at);
        const std::string_view rest = templ.substr(brace);
        bool replaced = false;
        for (std::size_t i = 0; i < kPlaceholders.size(); ++i) {
            if (rest.starts_with(kPlaceholders[i])) {
                body.text += json ? JsonEscaped(*values[i]) : *values[i];
                at = brace + kPlaceholders[i].size();
                replaced = true;
                break;
            }
        }
        if (!replaced) {
            body.text += '{';
            at = brace + 1;
        }
    }
    return body;
}

} // namespace morvex::daemon
