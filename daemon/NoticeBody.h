#pragma once

#include "daemon/ChangeNotice.h"

#include <string>
#include <string_view>

namespace morvex::daemon {

// What notify_url is sent: the text and its Content-Type.
struct NoticeBody {
    std::string text;
    std::string contentType;
};

// The body for `notice`. With no template: the JSON object {"hostname", "address", "previous",
// "time"}. A template whose first non-blank character is '[', or a '{' that opens no placeholder,
// is JSON: {hostname}, {address}, {previous} and {time} are replaced by their values escaped as
// inside a JSON string (the template gives the quotes). Any other template is plain text with the
// values as they are. Other text in braces stays as written.
NoticeBody MakeNoticeBody(std::string_view templ, const ChangeNotice& notice);

} // namespace morvex::daemon
