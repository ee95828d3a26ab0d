/*
 * Checks how account replies become changes of the level, expiry and status boxes. A ServiceClient
 * writes to a display that records its changes, and each test compares the whole list, so an
 * extra, absent or reordered change fails as well as a wrong text. Where a result depends on the
 * time, the client gets a fixed clock and the test a fixed time zone. The steps are tested alone,
 * and ParseAccountReply is tested on whole bodies: a reply it takes sets the level before the
 * expiry, one it fails changes the status box alone.
 */
#include "OutputCapture.h"
#include "RecordingDebugSink.h"
#include "RecordingDisplay.h"
#include "Reply.h"
#include "ScopedTimeZone.h"
#include "service/ControlIds.h"
#include "service/MarkupTexts.h"
#include "service/ServiceClient.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex::testing {
namespace {

// Times below are in UTC+8 without daylight saving.
constexpr const char* kZone = "CST-8";
// Midnight in UTC+8 is 16:00 UTC of the day before, so this is 2030-01-14 16:00 UTC. It fits the
// expiry texts only while a ScopedTimeZone of kZone is alive.
constexpr std::time_t kMidnight20300115 = 1'894'636'800;
// The day that 2025-02-30 rolls over to: February 2025 has 28 days, so its day 30 is 2 March.
constexpr std::time_t kMidnight20250302 = 1'740'844'800;
constexpr std::time_t kDay = 86'400;

// The blank after the closing tag is part of the expected text, which is compared exactly; the VIP
// texts have none.
const std::u16string kFree =
    u"<TextBlock> <Run Foreground='Gray'>服务级别：免费</Run> </TextBlock> ";
const std::u16string kVip2 =
    u"<TextBlock> <Run Foreground='Green'>服务级别：VIP2</Run> </TextBlock>";
const std::u16string kEnded =
    u"<TextBlock> <Run Foreground='Red' Text='到期日期：已过期' /> </TextBlock>";

// `day` goes in as it is, so a day with markup characters must be passed already escaped.
std::u16string Green(const std::u16string& day) {
    return u"<TextBlock> <Run Foreground='Green' Text='到期日期：" + day + u"' /> </TextBlock>";
}

TEST(ShowServiceLevel, TextPerLevel) {
    // A level outside 0 to 3 still gives one change, with an empty text: the box is cleared and
    // does not keep the level shown before.
    const std::pair<int, std::u16string> cases[] = {
        {0, kFree}, {1, u"<TextBlock> <Run Foreground='Green'>服务级别：VIP1</Run> </TextBlock>"},
        {2, kVip2}, {3, u"<TextBlock> <Run Foreground='Green'>服务级别：VIP3</Run> </TextBlock>"},
        {4, u""},   {7, u""},
        {-1, u""},
    };
    for (const auto& [level, text] : cases) {
        RecordingDisplay display;
        ServiceClient(display).ShowServiceLevel(level);
        EXPECT_EQ(display.Changes(), (std::vector<DisplayChange>{{IDC_LEVEL, text}})) << level;
    }
}

struct ExpiryCase {
    const char* text;
    std::time_t now;
    std::optional<std::u16string> shown; // none: refused, the box keeps its text
};

// The last good moment is the midnight that begins the day: at 1'894'636'800 the text 2030-01-15
// is green, one second later it is red.
TEST(ShowExpiry, DayDecidesGreenOrRedAndBadDatesAreRefused) {
    const ScopedTimeZone zone(kZone);
    // The cases fix how loosely a day is read. Blanks before a number pass, a blank before a dash
    // does not. Day 30 passes even in February, while day 0 or 32 and month 0 or 13 are refused.
    // 4294967297 is 2^32 + 1, which would become month 1 if cut to 32 bits, so it must be refused
    // and not wrapped. An empty text is not a bad date: it empties the box.
    const ExpiryCase cases[] = {
        {"", kMidnight20300115, u""},
        {"2030-01-15", kMidnight20300115 - 30 * kDay, Green(u"2030-01-15")},
        {"2030-01-15 10:00:00", kMidnight20300115 - kDay, Green(u"2030-01-15 10:00:00")},
        {"2030-01-15", kMidnight20300115, Green(u"2030-01-15")},
        {"2030-01-15", kMidnight20300115 + 1, kEnded},
        {"2030-01-15", kMidnight20300115 + 20 * kDay, kEnded},
        {" 2030- 1- 15", kMidnight20300115, Green(u" 2030- 1- 15")},
        {"2025-02-30", kMidnight20250302, Green(u"2025-02-30")},
        {"2025-02-30", kMidnight20250302 + 1, kEnded},
        {"2030-01-15<b>&'\"", kMidnight20300115, Green(u"2030-01-15&lt;b&gt;&amp;&apos;&quot;")},
        {"2030-01-15 到期", kMidnight20300115, Green(u"2030-01-15 到期")},
        {"1969-12-31", 0, std::nullopt},
        {"2030-13-01", 0, std::nullopt},
        {"2030-00-10", 0, std::nullopt},
        {"2030-01-00", 0, std::nullopt},
        {"2030-01-32", 0, std::nullopt},
        {"2030-01", 0, std::nullopt},
        {"2030 -01-15", 0, std::nullopt},
        {"2030/01/15", 0, std::nullopt},
        {"soon", 0, std::nullopt},
        {"99999999999-01-01", 0, std::nullopt},
        {"2030-4294967297-01", 0, std::nullopt},
    };
    for (const auto& c : cases) {
        RecordingDisplay display;
        RecordingDebugSink sink;
        // The clock reads the case by reference, so the client must not outlive this pass of the
        // loop.
        ServiceClient client(display, [&c] { return c.now; });
        client.ShowExpiry(c.text);
        if (c.shown) {
            EXPECT_EQ(display.Changes(), (std::vector<DisplayChange>{{IDC_EXPIRY, *c.shown}}))
                << c.text;
            EXPECT_TRUE(sink.Lines().empty()) << c.text;
        } else {
            EXPECT_TRUE(display.Changes().empty()) << c.text;
            EXPECT_EQ(sink.Lines(),
                      std::vector<std::string>{std::string("expiry date refused: ") + c.text});
        }
    }
}

struct AccountCase {
    const char* name;
    std::string body;
    bool ok;
    std::vector<DisplayChange> changes;
    // Whether stderr starts with the JSON library's exception text. A body that is empty or not
    // JSON fails without it; JSON with a value absent or of the wrong type fails with it.
    bool errorLine;
};

TEST(ParseAccountReply, EveryOutcome) {
    const ScopedTimeZone zone(kZone);
    // The client's clock below stands one day before the expiry midnight, at 1'894'550'400, which
    // is this time in UTC+8.
    const std::string at = "2030-01-14 00:00:00  ";
    // A text refused as a date does not fail the reply: the level is set and the call returns
    // true. A date of the wrong JSON type fails the whole reply, and the list without IDC_LEVEL
    // shows that no level was set before the failure.
    const AccountCase cases[] = {
        {"level and expiry",
         Reply("account-level-and-expiry"),
         true,
         {{IDC_LEVEL, kVip2}, {IDC_EXPIRY, Green(u"2030-01-15")}},
         false},
        {"neither given",
         Reply("update-only-code-and-desc"),
         true,
         {{IDC_LEVEL, kFree}, {IDC_EXPIRY, u""}},
         false},
        {"unknown level",
         Reply("account-unknown-level"),
         true,
         {{IDC_LEVEL, u""}, {IDC_EXPIRY, u""}},
         false},
        {"refused date keeps the level just set",
         Reply("account-refused-date-keeps-the-level-just-set"),
         true,
         {{IDC_LEVEL, kVip2}},
         false},
        {"param error",
         Reply("account-param-error"),
         false,
         {{IDC_STATUS, at + "请求失败: 请检查TOKEN、域名是否输入正确"}},
         false},
        {"other refusal",
         Reply("account-other-refusal"),
         false,
         {{IDC_STATUS, at + "请求失败: 服务维护中"}},
         false},
        {"not JSON",
         Reply("account-not-json"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         false},
        {"empty",
         Reply("update-empty-body"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         false},
        {"code missing",
         Reply("account-code-missing"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         true},
        {"level as text",
         Reply("account-level-as-text"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         true},
        {"level over 32 bits",
         Reply("account-level-over-32-bits"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         true},
        {"date null",
         Reply("account-date-null"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         true},
        {"date a number",
         Reply("account-date-a-number"),
         false,
         {{IDC_STATUS, at + "json decode failed"}},
         true},
        {"array", Reply("account-array"), false, {{IDC_STATUS, at + "json decode failed"}}, true},
    };
    for (const auto& c : cases) {
        RecordingDisplay display;
        RecordingDebugSink sink;
        ServiceClient client(display, [] { return kMidnight20300115 - kDay; });
        OutputCapture errors(2);
        EXPECT_EQ(client.ParseAccountReply(c.body), c.ok) << c.name;
        const std::string errorText = errors.Finish();
        EXPECT_EQ(display.Changes(), c.changes) << c.name;
        // rfind from position 0 can match only at the start, so this is a starts-with test; what
        // the library writes after the prefix is left open.
        EXPECT_EQ(errorText.rfind("Error: [json.exception.", 0) == 0, c.errorLine)
            << c.name << ": " << errorText;
    }
}

TEST(ShowStatus, LocalTimeTwoBlanksThenTheText) {
    const ScopedTimeZone zone(kZone);
    // This is 01:05:07 UTC, eight hours later in the zone. The one-digit month, day, hour, minute
    // and second check the leading zeros.
    constexpr std::time_t k20250301at090507 = 1'740'791'107;
    RecordingDisplay display;
    ServiceClient client(display, [] { return k20250301at090507; });
    client.ShowStatus("同步成功");
    // An empty text is still a change: the box gets the time and the two blanks.
    client.ShowStatus("");
    EXPECT_EQ(display.Changes(), (std::vector<DisplayChange>{
                                     {IDC_STATUS, std::string("2025-03-01 09:05:07  同步成功")},
                                     {IDC_STATUS, std::string("2025-03-01 09:05:07  ")}}));
}

} // namespace
} // namespace morvex::testing
