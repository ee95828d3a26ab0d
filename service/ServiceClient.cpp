#include "service/ServiceClient.h"

#include "common/DebugPrint.h"
#include "common/Utf8ToAnsi.h"
#include "service/ExpiryDate.h"
#include "service/HttpGet.h"
#include "service/OutcomeTexts.h"
#include "service/ReplyFields.h"
#include "service/ServicePaths.h"
#include "service/ShownText.h"
#include "service/StatusLine.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <utility>

namespace morvex {
namespace {

using Json = nlohmann::json;

// Stands in when an update reply has no timeval; a timeval of null or text makes the whole reply
// unreadable instead.
constexpr int kDefaultPollInterval = 30;

// The outcome of a refusal: a wrong token or host name, or the service's own words.
std::string RefusalText(const char* prefix, const std::string& desc) {
    // ShownText counts UTF-8 characters, so it has to cut the text before Utf8ToAnsi changes the
    // encoding.
    return std::string(prefix) + (IsParamError(desc)
                                      ? outcome::kCheckTokenAndHost
                                      : Utf8ToAnsi(ShownText(reply_field::kDesc, desc)));
}

// How a call whose request got no 200 answer ended.
CallResult FailedCall(RequestEnd end) {
    // Both callers deal with kNotMade and kAnswered first, so those two never reach this choice.
    return end == RequestEnd::kErrorStatus ? CallResult::kErrorStatus : CallResult::kNoAnswer;
}

void ReportJsonError(const Json::exception& error) {
    std::cerr << "Error: " << error.what() << std::endl;
}

} // namespace

// m_display is declared before m_report and so is built first; m_report then refers to the
// DisplayReport inside this same object. An empty `now` falls back to the system clock.
ServiceClient::ServiceClient(DisplayHandOver& display, WallClock now)
    : m_display(std::in_place, display), m_report(*m_display),
      m_now(now ? std::move(now) : WallClock([] { return std::time(nullptr); })) {}

// m_display stays empty here. The report and the stop flag are not copied, so both must outlive
// the client.
ServiceClient::ServiceClient(OutcomeReport& report, WallClock now, const std::atomic<bool>* stop)
    : m_report(report), m_now(now ? std::move(now) : WallClock([] { return std::time(nullptr); })),
      m_stop(stop) {}

bool ServiceClient::UpdateDynDNS(const std::string& token, const std::string& hostname,
                                 int& pollInterval, AddressFamily family) {
    std::string reply;
    std::string error;
    const RequestEnd end = HttpGet(UpdatePath(token, hostname), reply, error, m_stop, family);
    if (end == RequestEnd::kNotMade) {
        return false;
    }
    if (end != RequestEnd::kAnswered) {
        ShowStatus(outcome::kUpdateFailed + error, ServiceCall::kAddressUpdate, FailedCall(end),
                   pollInterval);
        return false;
    }
    std::string text;
    const bool done = ParseUpdateReply(reply, text, pollInterval);
    // A refusal's text starts with its prefix, so only an unreadable answer reads exactly so.
    const bool unreadable = text == outcome::kJsonDecodeFailed;
    ShowStatus(text, ServiceCall::kAddressUpdate,
               done ? CallResult::kDone
                    : (unreadable ? CallResult::kUnreadable : CallResult::kRefused),
               pollInterval);
    return true;
}

bool ServiceClient::ParseUpdateReply(const std::string& body, std::string& outcomeText,
                                     int& pollInterval) {
    DebugPrint("%s", body.c_str());
    try {
        Json reply = Json::parse(body);
        // On a non-const object, operator[] adds a missing key as null, which ReadInt refuses with
        // type_error, so a reply without a code ends as unreadable. Making `reply` const would
        // break this, since a const lookup requires the key to exist.
        const int code = ReadInt(reply[reply_field::kCode]);
        const auto desc = reply[reply_field::kDesc].get<std::string>();
        // The default covers only an absent key. This runs before the code is judged, so even a
        // refusal whose ip is not a string ends as unreadable.
        const auto ip = reply.value(reply_field::kIp, std::string());
        const int timeval = ReadIntOr(reply, reply_field::kTimeval, kDefaultPollInterval);

        // Only a negative code refuses: -1 is a refusal, while 0 and 1 both count as done.
        if (code < 0) {
            outcomeText = RefusalText(outcome::kUpdateFailed, desc);
            return false;
        }
        m_report.Address(ShownText(reply_field::kIp, ip));
        pollInterval = timeval;
        outcomeText = outcome::kUpdateSucceeded;
        return true;
    } catch (const Json::parse_error&) {
        // parse_error derives from Json::exception, so its handler has to come first. Text that is
        // not JSON is therefore not written to standard error, while a missing or mistyped field
        // is.
        outcomeText = outcome::kJsonDecodeFailed;
    } catch (const Json::exception& error) {
        ReportJsonError(error);
        outcomeText = outcome::kJsonDecodeFailed;
    }
    return false;
}

bool ServiceClient::QueryAccount(const std::string& token, const std::string& hostname) {
    std::string reply;
    std::string error;
    const RequestEnd end = HttpGet(StatusPath(token, hostname), reply, error, m_stop);
    if (end == RequestEnd::kNotMade) {
        return false;
    }
    if (end != RequestEnd::kAnswered) {
        ShowStatus(outcome::kQueryFailed + error, ServiceCall::kAccountQuery, FailedCall(end));
        return false;
    }
    // Unlike UpdateDynDNS, this passes on the parser's verdict, so a refusal returns false
    // although an answer came.
    return ParseAccountReply(reply);
}

bool ServiceClient::ParseAccountReply(const std::string& body) {
    try {
        Json reply = Json::parse(body);
        const int code = ReadInt(reply[reply_field::kCode]);
        const auto desc = reply[reply_field::kDesc].get<std::string>();
        // An absent date becomes an empty text, for which ShowExpiry clears the box.
        const auto expiredDatetime = reply.value(reply_field::kExpiredDatetime, std::string());
        const int vipLevel = ReadIntOr(reply, reply_field::kVipLevel, 0);

        if (code < 0) {
            ShowStatus(RefusalText(outcome::kQueryFailed, desc), ServiceCall::kAccountQuery,
                       CallResult::kRefused);
            return false;
        }
        // A date that ShowExpiry cannot read does not undo this: the level stays shown and the
        // result is still true.
        ShowServiceLevel(vipLevel);
        ShowExpiry(expiredDatetime);
        return true;
    } catch (const Json::parse_error&) {
        ShowStatus(outcome::kJsonDecodeFailed, ServiceCall::kAccountQuery, CallResult::kUnreadable);
    } catch (const Json::exception& error) {
        ReportJsonError(error);
        ShowStatus(outcome::kJsonDecodeFailed, ServiceCall::kAccountQuery, CallResult::kUnreadable);
    }
    return false;
}

void ServiceClient::ShowServiceLevel(int level) {
    m_report.ServiceLevel(level);
}

void ServiceClient::ShowExpiry(const std::string& expiredDatetime) {
    if (expiredDatetime.empty()) {
        m_report.Expiry("", false);
        return;
    }
    const std::time_t now = m_now();
    const auto midnight = ExpiryMidnight(expiredDatetime);
    if (!midnight) {
        DebugPrint("expiry date refused: %s", expiredDatetime.c_str());
        return;
    }
    // The comparison is strict: at the very second of `*midnight` the service still counts as
    // running, one second later as ended.
    m_report.Expiry(ShownText(reply_field::kExpiredDatetime, expiredDatetime), now > *midnight);
}

void ServiceClient::ShowStatus(const std::string& text, ServiceCall call, CallResult result,
                               int interval) {
    m_report.Status({call, result, FormatStatusLine(m_now(), text), interval});
}

} // namespace morvex
