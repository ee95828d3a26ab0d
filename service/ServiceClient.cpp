#include "service/ServiceClient.h"

#include "common/AnsiToUtf16.h"
#include "common/DebugPrint.h"
#include "common/Utf8ToAnsi.h"
#include "service/ControlIds.h"
#include "service/ExpiryDate.h"
#include "service/HttpGet.h"
#include "service/MarkupTexts.h"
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

constexpr int kDefaultPollInterval = 30;

// The outcome of a refusal: a wrong token or host name, or the service's own words.
std::string RefusalText(const char* prefix, const std::string& desc) {
    return std::string(prefix) + (IsParamError(desc)
                                      ? outcome::kCheckTokenAndHost
                                      : Utf8ToAnsi(ShownText(reply_field::kDesc, desc)));
}

void ReportJsonError(const Json::exception& error) {
    std::cerr << "Error: " << error.what() << std::endl;
}

} // namespace

ServiceClient::ServiceClient(DisplayHandOver& display, WallClock now)
    : m_display(display),
      m_now(now ? std::move(now) : WallClock([] { return std::time(nullptr); })) {}

bool ServiceClient::UpdateDynDNS(const std::string& token, const std::string& hostname,
                                 int& pollInterval) {
    std::string reply;
    std::string error;
    if (!HttpGet(UpdatePath(token, hostname), reply, error)) {
        ShowStatus(outcome::kUpdateFailed + error);
        return false;
    }
    std::string text;
    ParseUpdateReply(reply, text, pollInterval);
    ShowStatus(text);
    return true;
}

bool ServiceClient::ParseUpdateReply(const std::string& body, std::string& outcomeText,
                                     int& pollInterval) {
    DebugPrint("%s", body.c_str());
    try {
        Json reply = Json::parse(body);
        const int code = ReadInt(reply[reply_field::kCode]);
        const auto desc = reply[reply_field::kDesc].get<std::string>();
        const auto ip = reply.value(reply_field::kIp, std::string());
        const int timeval = ReadIntOr(reply, reply_field::kTimeval, kDefaultPollInterval);

        if (code < 0) {
            outcomeText = RefusalText(outcome::kUpdateFailed, desc);
            return false;
        }
        m_display.HandOver({IDC_PUBLIC_IP, PublicIpMarkup(ShownText(reply_field::kIp, ip))});
        pollInterval = timeval;
        outcomeText = outcome::kUpdateSucceeded;
        return true;
    } catch (const Json::parse_error&) {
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
    if (!HttpGet(StatusPath(token, hostname), reply, error)) {
        ShowStatus(outcome::kQueryFailed + error);
        return false;
    }
    return ParseAccountReply(reply);
}

bool ServiceClient::ParseAccountReply(const std::string& body) {
    try {
        Json reply = Json::parse(body);
        const int code = ReadInt(reply[reply_field::kCode]);
        const auto desc = reply[reply_field::kDesc].get<std::string>();
        const auto expiredDatetime = reply.value(reply_field::kExpiredDatetime, std::string());
        const int vipLevel = ReadIntOr(reply, reply_field::kVipLevel, 0);

        if (code < 0) {
            ShowStatus(RefusalText(outcome::kQueryFailed, desc));
            return false;
        }
        ShowServiceLevel(vipLevel);
        ShowExpiry(expiredDatetime);
        return true;
    } catch (const Json::parse_error&) {
        ShowStatus(outcome::kJsonDecodeFailed);
    } catch (const Json::exception& error) {
        ReportJsonError(error);
        ShowStatus(outcome::kJsonDecodeFailed);
    }
    return false;
}

void ServiceClient::ShowServiceLevel(int level) {
    m_display.HandOver({IDC_LEVEL, ServiceLevelMarkup(level)});
}

void ServiceClient::ShowExpiry(const std::string& expiredDatetime) {
    if (expiredDatetime.empty()) {
        m_display.HandOver({IDC_EXPIRY, std::u16string()});
        return;
    }
    const std::time_t now = m_now();
    const auto midnight = ExpiryMidnight(expiredDatetime);
    if (!midnight) {
        DebugPrint("expiry date refused: %s", expiredDatetime.c_str());
        return;
    }
    m_display.HandOver({IDC_EXPIRY, now <= *midnight
                                        ? ExpiryRunningMarkup(AnsiToUtf16(EscapeMarkup(ShownText(
                                              reply_field::kExpiredDatetime, expiredDatetime))))
                                        : ExpiryEndedMarkup()});
}

void ServiceClient::ShowStatus(const std::string& text) {
    m_display.HandOver({IDC_STATUS, FormatStatusLine(m_now(), text)});
}

} // namespace morvex
