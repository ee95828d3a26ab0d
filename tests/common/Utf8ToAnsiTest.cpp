/*
 * Checks Utf8ToEncoding with a table of short inputs and their exact output bytes, then with one
 * long input. Ill-formed or unmappable text becomes "?" in GBK and ISO-8859-1, and U+FFFD (EF BF
 * BD) in UTF-8; an unknown encoding gives an empty string.
 */
#include "common/Utf8ToAnsi.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

using namespace std::string_literals;

struct ConversionCase {
    const char* name;
    std::string input;
    const char* encoding;
    std::string expected;
};

TEST(Utf8ToEncoding, ConvertsAsTheTableSays) {
    // The s suffix keeps the bytes after an embedded NUL, which a plain literal would lose on its
    // way into std::string. E5 90 is the valid start of one character, hence one replacement; A0
    // cannot follow ED, so each of those three bytes gets its own.
    const ConversionCase cases[] = {
        {"empty input", "", "GBK", ""},
        {"ascii passes", "Couldn't connect", "GBK", "Couldn't connect"},
        {"chinese to GBK", "同步", "GBK", "\xCD\xAC\xB2\xBD"},
        {"latin to ISO-8859-1", "caf\xC3\xA9", "ISO-8859-1", "caf\xE9"},
        {"unmappable becomes ?", "同步ok", "ISO-8859-1", "??ok"},
        {"emoji has no GBK form", "a\xF0\x9F\x98\x80z", "GBK", "a?z"},
        {"stops at the first NUL", "ab\0cd"s, "UTF-8", "ab"},
        {"only a NUL", "\0abc"s, "UTF-8", ""},
        {"stray byte to UTF-8", "a\xFFz", "UTF-8", "a\xEF\xBF\xBDz"},
        {"stray byte to GBK", "a\xFFz", "GBK", "a?z"},
        {"cut sequence is one replacement", "\xE5\x90z", "UTF-8", "\xEF\xBF\xBDz"},
        {"surrogate is ill-formed", "\xED\xA0\x80", "UTF-8",
         "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"overlong slash is ill-formed", "\xC0\xAF", "UTF-8", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"unknown encoding", "abc", "NO-SUCH-ENCODING", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8ToEncoding(c.input, c.encoding), c.expected) << c.name;
    }
}

TEST(Utf8ToEncoding, LongTextSurvivesBufferGrowth) {
    std::string input;
    for (int i = 0; i < 5000; ++i) {
        // Four bytes go in for each round and three come out, two for the character and one "?",
        // hence 15000 in all.
        input += "步\xFF";
    }
    const std::string converted = Utf8ToEncoding(input, "GBK");
    ASSERT_EQ(converted.size(), 5000U * 3);
    EXPECT_EQ(converted.substr(0, 6), "\xB2\xBD?\xB2\xBD?");
}

} // namespace
} // namespace morvex
