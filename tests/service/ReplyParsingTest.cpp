#include "OutputCapture.h"
#include "RecordingDebugSink.h"
#include "RecordingDisplay.h"
#include "Reply.h"
#include "common/AnsiToUtf16.h"
#include "service/ControlIds.h"
#include "service/MarkupTexts.h"
#include "service/ServiceClient.h"
#include "service/StatusLine.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>

namespace morvex::testing {
namespace {

constexpr std::time_t kNow = 1'900'000'000; // 2030-03-17, well before the days below

// One reply and everything a single parse of it must leave behind. The starting interval of 45
// differs from the 30 that a successful reply without an interval yields, so a row can tell "left
// alone" (45) from "set to the default" (30).
struct UpdateCase {
    const char* name;
    std::string body;
    bool ok;
    std::string outcome;
    std::optional<std::string> ip; // the address the IP box shows; none: the box is untouched
    int interval;                  // poll interval afterwards, starting from 45
    // Expected for replies that parse as JSON but have a missing, null, mistyped or out-of-range
    // field. Text the JSON parser itself refuses gives the same outcome, "json decode failed", but
    // no such line.
    bool errorLine;                // "Error: " on standard error
};

// Shown in place of the service's own words when the description contains "param error", wherever
// it stands in the text. The match is case-sensitive: the row with "Param Error" expects that text
// to come through unchanged after the failure prefix.
const char* const kCheck = "同步失败: 请检查TOKEN、域名是否输入正确";

TEST(ParseUpdateReply, EveryOutcome) {
    const UpdateCase cases[] = {
        {"success", Reply("update-success"), true, "同步成功", "1.2.3.4", 60, false},
        {"only code and desc", Reply("update-only-code-and-desc"), true, "同步成功", "", 30, false},
        {"positive code", Reply("update-positive-code"), true, "同步成功", "::1", 30, false},
        {"interval 0", Reply("update-interval-0"), true, "同步成功", "", 0, false},
        {"negative interval", Reply("update-negative-interval"), true, "同步成功", "", -5, false},
        {"fraction cut", Reply("update-fraction-cut"), true, "同步成功", "", 12, false},
        {"negative fraction cut", Reply("update-negative-fraction-cut"), true, "同步成功", "", -12,
         false},
        {"true is 1", Reply("update-true-is-1"), true, "同步成功", "", 1, false},
        {"false code is 0", Reply("update-false-code-is-0"), true, "同步成功", "", 30, false},
        {"param error", Reply("update-param-error"), false, kCheck, std::nullopt, 45, false},
        {"param error in the middle", Reply("update-param-error-in-the-middle"), false, kCheck,
         std::nullopt, 45, false},
        {"other letter case is shown", Reply("update-other-letter-case-is-shown"), false,
         "同步失败: Param Error", std::nullopt, 45, false},
        {"refusal in Chinese", Reply("update-refusal-in-chinese"), false, "同步失败: 账户已停用",
         std::nullopt, 45, false},
        // The parser refuses a text that is not UTF-8 as it refuses any broken JSON.
        {"refusal with broken UTF-8", Reply("update-refusal-with-broken-utf-8"), false,
         "json decode failed", std::nullopt, 45, false},
        {"code missing", Reply("update-code-missing"), false, "json decode failed", std::nullopt,
         45, true},
        {"desc missing", Reply("update-desc-missing"), false, "json decode failed", std::nullopt,
         45, true},
        {"code as text", Reply("update-code-as-text"), false, "json decode failed", std::nullopt,
         45, true},
        {"code null", Reply("update-code-null"), false, "json decode failed", std::nullopt, 45,
         true},
        {"ip null", Reply("update-ip-null"), false, "json decode failed", std::nullopt, 45, true},
        {"ip a number", Reply("update-ip-a-number"), false, "json decode failed", std::nullopt, 45,
         true},
        {"interval as text", Reply("update-interval-as-text"), false, "json decode failed",
         std::nullopt, 45, true},
        {"interval over 32 bits", Reply("update-interval-over-32-bits"), false,
         "json decode failed", std::nullopt, 45, true},
        {"code under 32 bits", Reply("update-code-under-32-bits"), false, "json decode failed",
         std::nullopt, 45, true},
        {"huge float", Reply("update-huge-float"), false, "json decode failed", std::nullopt, 45,
         true},
        {"array body", Reply("update-array-body"), false, "json decode failed", std::nullopt, 45,
         true},
        {"string body", Reply("update-string-body"), false, "json decode failed", std::nullopt, 45,
         true},
        {"null body", Reply("update-null-body"), false, "json decode failed", std::nullopt, 45,
         true},
        {"empty body", Reply("update-empty-body"), false, "json decode failed", std::nullopt, 45,
         false},
        {"not JSON", Reply("update-not-json"), false, "json decode failed", std::nullopt, 45,
         false},
        {"comment", Reply("update-comment"), false, "json decode failed", std::nullopt, 45, false},
        {"ip with markup", Reply("update-ip-with-markup"), true, "同步成功", "<b a='1'>&\"x\"", 30,
         false},
    };
    for (const auto& c : cases) {
        RecordingDisplay display;
        ServiceClient client(display, [] { return kNow; });
        std::string outcome;
        int interval = 45;
        OutputCapture errors(2);
        const bool ok = client.ParseUpdateReply(c.body, outcome, interval);
        const std::string errorText = errors.Finish();

        EXPECT_EQ(ok, c.ok) << c.name;
        EXPECT_EQ(outcome, c.outcome) << c.name;
        EXPECT_EQ(interval, c.interval) << c.name;
        EXPECT_EQ(errorText.rfind("Error: ", 0) == 0, c.errorLine) << c.name << ": " << errorText;
        if (c.errorLine) {
            EXPECT_EQ(errorText.back(), '\n') << c.name;
        }
        if (c.ip) {
            ASSERT_EQ(display.Changes().size(), 1U) << c.name;
            EXPECT_EQ(display.Changes()[0],
                      (DisplayChange{IDC_PUBLIC_IP, PublicIpMarkup(*c.ip), *c.ip}))
                << c.name;
        } else {
            EXPECT_TRUE(display.Changes().empty()) << c.name;
        }
    }
}

TEST(ParseUpdateReply, IpBoxMarkupIsExactAndEscapesTheAddress) {
    RecordingDisplay display;
    ServiceClient client(display);
    std::string outcome;
    int interval = 30;
    client.ParseUpdateReply(R"({"code":0,"desc":"ok","ip":"203.0.113.7"})", outcome, interval);
    client.ParseUpdateReply(R"({"code":0,"desc":"ok","ip":"1&2<3>4'5\"6"})", outcome, interval);
    client.ParseUpdateReply(R"({"code":0,"desc":"ok","ip":"\u0000a\u0001\tb\u001f\n"})", outcome,
                            interval);
    const std::string prefix =
        "<Border Padding='4' BorderThickness='1' BorderBrush='#767676' Background='#e4ecf7'>"
        "<StackPanel VerticalAlignment='Center' HorizontalAlignment='Center' "
        "TextBlock.FontFamily='Tahoma'>   <TextBlock Padding='5, 6, 5, 7' FontWeight='Bold' "
        "FontSize='20' TextWrapping='Wrap'>";
    const std::string suffix = "<Run Foreground='Blue' Text=''/></TextBlock></StackPanel></Border>";
    EXPECT_EQ(
        display.Changes(),
        (std::vector<DisplayChange>{
            {IDC_PUBLIC_IP, prefix + "203.0.113.7" + suffix, "203.0.113.7"},
            {IDC_PUBLIC_IP, prefix + "1&amp;2&lt;3&gt;4&apos;5&quot;6" + suffix, "1&2<3>4'5\"6"},
            {IDC_PUBLIC_IP, prefix + "?a?\tb?\n" + suffix, "?a?\tb?\n"}}));
}

TEST(ParseUpdateReply, WritesTheBodyToTheDebugChannelCutThere) {
    RecordingDebugSink sink;
    RecordingDisplay display;
    ServiceClient client(display);
    // The "%s %d" would be altered if the body were ever used as a format string. The 5000 digits
    // push the body past the 4095 characters that one debug line holds.
    const std::string body = R"({"code":0,"desc":"%s %d","ip":")" + std::string(5000, '9') + "\"}";
    std::string outcome;
    int interval = 30;
    EXPECT_TRUE(client.ParseUpdateReply(body, outcome, interval));
    ASSERT_FALSE(sink.Lines().empty());
    EXPECT_EQ(sink.Lines()[0], body.substr(0, 4095));
}

// Texts near the reply cap would hold the window's thread for seconds: the window gets them cut
// to their first 256 characters and an ellipsis; the debug channel gets their length and their
// first 4 KiB, so that a reply of 1 MiB, once a second, cannot flood the log.
TEST(LongTexts, AreShownCutAndTheirStartWrittenToTheDebugChannel) {
    struct Case {
        const char* name;
        const char* field;
        std::string value;
        bool account;
        std::function<std::string(const std::string&)> reply;
        DisplayChange shown;
        bool cut;
    };
    const auto update = [](const std::string& ip) {
        return R"({"code":0,"desc":"ok","ip":")" + ip + "\"}";
    };
    const auto refusal = [](const std::string& desc) {
        return R"({"code":-1,"desc":")" + desc + "\"}";
    };
    const auto account = [](const std::string& day) {
        return R"({"code":0,"desc":"ok","expired_datetime":")" + day + "\"}";
    };
    const std::string mib(1024 * 1024 - 100, '7');
    const std::string cutMib = std::string(256, '7') + "…";
    std::string wide;
    for (int i = 0; i < 300; ++i) {
        wide += "地";
    }
    std::string cutWide;
    for (int i = 0; i < 256; ++i) {
        cutWide += "地";
    }
    const std::string day = "2099-01-15 ";
    const Case cases[] = {
        {"address of 1 MiB",
         "ip",
         mib,
         false,
         update,
         {IDC_PUBLIC_IP, PublicIpMarkup(cutMib), cutMib},
         true},
        {"address of 256 characters is whole",
         "ip",
         std::string(256, '7'),
         false,
         update,
         {IDC_PUBLIC_IP, PublicIpMarkup(std::string(256, '7')), std::string(256, '7')},
         false},
        {"cut between characters, not bytes",
         "ip",
         wide,
         false,
         update,
         {IDC_PUBLIC_IP, PublicIpMarkup(cutWide + "…"), cutWide + "…"},
         true},
        {"refusal of 1 MiB",
         "desc",
         mib,
         false,
         refusal,
         {IDC_STATUS, FormatStatusLine(kNow, "同步失败: " + cutMib)},
         true},
        {"account refusal of 1 MiB",
         "desc",
         mib,
         true,
         refusal,
         {IDC_STATUS, FormatStatusLine(kNow, "请求失败: " + cutMib)},
         true},
        {"expiry of 1 MiB",
         "expired_datetime",
         day + mib,
         true,
         account,
         {IDC_EXPIRY, ExpiryRunningMarkup(AnsiToUtf16(day + std::string(245, '7') + "…"))},
         true},
    };
    for (const Case& c : cases) {
        RecordingDebugSink sink;
        RecordingDisplay display;
        ServiceClient client(display, [] { return kNow; });
        if (c.account) {
            client.ParseAccountReply(c.reply(c.value));
        } else {
            std::string outcome;
            int interval = 30;
            client.ParseUpdateReply(c.reply(c.value), outcome, interval);
            client.ShowStatus(outcome);
        }
        EXPECT_EQ(display.Last(c.shown.control), c.shown.text) << c.name;

        // The debug channel has the text's length and its first 4 KiB in whole characters, and
        // not much more, however long the text.
        const std::string piece = std::string(c.field) + " [";
        std::string first;
        std::size_t pieces = 0;
        std::size_t written = 0;
        for (const std::string& line : sink.Lines()) {
            written += line.size();
            if (line.starts_with(piece)) {
                first += line.substr(line.find("]: ") + 3);
                ++pieces;
                EXPECT_LE(line.size(), 4095U) << c.name;
            }
        }
        if (!c.cut) {
            EXPECT_EQ(pieces, 0U) << c.name;
            continue;
        }
        std::size_t expected = std::min<std::size_t>(c.value.size(), 4096);
        while ((static_cast<unsigned char>(c.value[expected]) & 0xC0) == 0x80) {
            --expected;
        }
        EXPECT_EQ(first, c.value.substr(0, expected)) << c.name;
        EXPECT_NE(std::find(sink.Lines().begin(), sink.Lines().end(),
                            std::string(c.field) + ": " + std::to_string(c.value.size()) +
                                " bytes, shown cut; its first " + std::to_string(expected) +
                                " bytes:"),
                  sink.Lines().end())
            << c.name;
        // The reply itself is traced too, in one line of at most 4095 characters.
        EXPECT_LE(written, 3 * 4096U) << c.name;
    }
}

} // namespace
} // namespace morvex::testing
