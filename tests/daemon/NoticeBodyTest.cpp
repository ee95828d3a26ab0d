/*
 * Checks how a change notice is turned into text, in two table-driven tests. One holds the instant
 * fixed and varies the zone; the other holds the zone fixed and varies the template and the values
 * put into it. The expected times are local ones, so each test puts a ScopedTimeZone in place
 * before it calls the code under test. JSON bodies are compared by meaning, plain ones character
 * by character.
 */
#include "daemon/NoticeBody.h"

#include "ScopedTimeZone.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace morvex::daemon {
namespace {

// 2027-01-05 11:00:00 UTC.
constexpr std::time_t kTime = 1799146800;

// The zones are POSIX TZ strings, whose sign runs against that of the printed offset: CET-1 lies
// east of UTC, so 11:00 UTC reads 12:00+01:00, while NST+3:30 lies west and reads 07:30-03:30. The
// half-hour zones show that the offset's minutes are kept.
TEST(NoticeTime, LocalTimeWithItsOffset) {
    struct Case {
        const char* zone;
        const char* expected;
    };
    const Case cases[] = {
        {"CET-1", "2027-01-05T12:00:00+01:00"},
        {"UTC0", "2027-01-05T11:00:00+00:00"},
        {"NST+3:30", "2027-01-05T07:30:00-03:30"},
        {"IST-5:30", "2027-01-05T16:30:00+05:30"},
    };
    for (const Case& c : cases) {
        const testing::ScopedTimeZone zone(c.zone);
        EXPECT_EQ(NoticeTime(kTime), c.expected) << c.zone;
    }
}

TEST(NoticeBody, EachKindOfTemplate) {
    const testing::ScopedTimeZone zone("CET-1");
    struct Case {
        const char* name;
        std::string templ;
        ChangeNotice notice;
        std::string contentType;
        // The JSON the body must read as; for plain text, the text itself.
        std::string expected;
    };
    const ChangeNotice plain{"home.example.net", "203.0.113.7", "198.51.100.2", kTime};
    // The address holds characters that JSON must escape; the empty previous address shows that a
    // known placeholder without a value leaves nothing behind.
    const ChangeNotice awkward{"home.example.net", "a\"quote\\back\nline\ttab", "", kTime};
    const Case cases[] = {
        {"no template: the object, every field", "", plain, "application/json",
         R"({"hostname":"home.example.net","address":"203.0.113.7","previous":"198.51.100.2",)"
         R"("time":"2027-01-05T12:00:00+01:00"})"},
        {"no template, no previous address: an empty string",
         "",
         {"home.example.net", "203.0.113.7", "", kTime},
         "application/json",
         R"({"hostname":"home.example.net","address":"203.0.113.7","previous":"",)"
         R"("time":"2027-01-05T12:00:00+01:00"})"},
        {"no template, awkward values: still JSON", "", awkward, "application/json",
         R"({"hostname":"home.example.net","address":"a\"quote\\back\nline\ttab","previous":"",)"
         R"("time":"2027-01-05T12:00:00+01:00"})"},
        {"JSON template: values escaped inside its strings",
         R"({"title": "{hostname}", "message": "now {address}, was {previous} at {time}"})",
         awkward, "application/json",
         R"({"title":"home.example.net",)"
         R"("message":"now a\"quote\\back\nline\ttab, was  at 2027-01-05T12:00:00+01:00"})"},
        {"JSON template after blanks, an array", " \n\t[\"{address}\"]", plain, "application/json",
         R"(["203.0.113.7"])"},
        {"JSON template: other braces stand", R"({"content": "{hostname} {nope} {{address}}"})",
         plain, "application/json", R"({"content":"home.example.net {nope} {203.0.113.7}"})"},
        {"plain template, even from a placeholder on: values as they are",
         "{hostname} is now {address} (was {previous})", awkward, "text/plain; charset=utf-8",
         "home.example.net is now a\"quote\\back\nline\ttab (was )"},
        {"plain template: unknown and unclosed braces stand",
         "at {Hostname} {hostname {time}} {} {", plain, "text/plain; charset=utf-8",
         "at {Hostname} {hostname 2027-01-05T12:00:00+01:00} {} {"},
        {"a brace that opens no placeholder first: JSON", "{\"a\": \"{time}\"}", plain,
         "application/json", R"({"a":"2027-01-05T12:00:00+01:00"})"},
        {"ill-formed UTF-8 in a value: still JSON, U+FFFD in its place",
         "",
         {"home.example.net", "x\xffy", "", kTime},
         "application/json",
         R"({"hostname":"home.example.net","address":"x\uFFFDy","previous":"",)"
         R"("time":"2027-01-05T12:00:00+01:00"})"},
        {"ill-formed UTF-8 in a JSON template's value",
         R"({"a": "{address}"})",
         {"home.example.net", "x\xffy", "", kTime},
         "application/json",
         R"({"a":"x\uFFFDy"})"},
        {"a value that reads like a placeholder is not replaced again",
         "{hostname}/{address}",
         {"{address}", "203.0.113.7", "", kTime},
         "text/plain; charset=utf-8",
         "{address}/203.0.113.7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const NoticeBody body = MakeNoticeBody(c.templ, c.notice);
        EXPECT_EQ(body.contentType, c.contentType);
        if (c.contentType == "application/json") {
            ASSERT_TRUE(nlohmann::json::accept(body.text)) << body.text;
            EXPECT_EQ(nlohmann::json::parse(body.text), nlohmann::json::parse(c.expected));
        } else {
            EXPECT_EQ(body.text, c.expected);
        }
    }
}

} // namespace
} // namespace morvex::daemon
