// Utf8ToAnsi's narrow encoding on Windows: UTF-8, the encoding the wide calls take the program's
// texts from, whatever the system's ANSI code page (SystemCodePageTest.cpp runs without the
// manifest that asks for UTF-8). The other code pages are reached by name (Utf8ToEncoding's
// table, run here as on Linux).
#include "common/Utf8ToAnsi.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex {
namespace {

TEST(Utf8ToAnsi, IsUtf8) {
    EXPECT_EQ(Utf8ToAnsi("同步成功"), "同步成功");
    EXPECT_EQ(Utf8ToAnsi("a\xFFz"), "a\xEF\xBF\xBDz");
    // The same conversions by the code page's number.
    EXPECT_EQ(Utf8ToEncoding("同步 ok", "CP1252"), "?? ok");
    EXPECT_EQ(Utf8ToEncoding("同步", "CP936"), "\xCD\xAC\xB2\xBD");
    EXPECT_EQ(Utf8ToEncoding("caf\xC3\xA9", "windows-1252"), "caf\xE9");
    EXPECT_EQ(Utf8ToEncoding("abc", "CP99999"), "");
}

} // namespace
} // namespace morvex
