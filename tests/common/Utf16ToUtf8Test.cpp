/*
 * Runs Utf16ToUtf8 over a table of inputs and exact output bytes; an unpaired surrogate must
 * become U+FFFD (EF BF BD) and leave its neighbours intact.
 */
#include "common/Utf16ToUtf8.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

TEST(Utf16ToUtf8, ConvertsAsTheTableSays) {
    struct Case {
        const char* name;
        std::u16string input;
        std::string expected;
    };
    const Case cases[] = {
        {"empty", u"", ""},
        {"ascii", u"127.0.0.1", "127.0.0.1"},
        {"two bytes", u"caf\u00e9", "caf\xC3\xA9"},
        {"three bytes", u"公网IP", "\xE5\x85\xAC\xE7\xBD\x91IP"},
        {"a pair is one character", u"a\U0001F600z", "a\xF0\x9F\x98\x80z"},
        {"a lone high surrogate", std::u16string{u'a', char16_t{0xD83D}, u'z'}, "a\xEF\xBF\xBDz"},
        {"a high surrogate at the end", std::u16string{u'a', char16_t{0xD83D}}, "a\xEF\xBF\xBD"},
        {"a lone low surrogate", std::u16string{char16_t{0xDE00}, u'z'}, "\xEF\xBF\xBDz"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Utf16ToUtf8(c.input), c.expected) << c.name;
    }
}

} // namespace
} // namespace morvex
