#pragma once

#include <ctime>
#include <string>

namespace morvex::daemon {

// One host name's address changed: what the user's program and webhook are told.
struct ChangeNotice {
    std::string hostname;
    std::string address;
    std::string previous; // may be empty (then "" in JSON and the environment)
    std::time_t time = 0;
};

// RFC 3339 in local time with its offset: "2027-01-05T12:00:00+01:00". In UTC ("...Z") when the
// time cannot be put in local terms.
std::string NoticeTime(std::time_t time);

// Who is told of a change, from the configuration.
struct NoticeSettings {
    std::string program; // on_change: empty for none; an absolute path
    std::string url;     // notify_url: empty for none
    std::string body;    // notify_body: empty for the default JSON object
};

} // namespace morvex::daemon
