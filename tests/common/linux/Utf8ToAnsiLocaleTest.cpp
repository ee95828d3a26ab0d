// Utf8ToAnsi's narrow encoding on Linux: the locale's, which a program can change as it runs.
#include "common/Utf8ToAnsi.h"

#include <gtest/gtest.h>

#include <clocale>
#include <string>

namespace morvex {
namespace {

TEST(Utf8ToAnsi, FollowsTheLocaleEncoding) {
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    ASSERT_NE(std::setlocale(LC_ALL, "C.UTF-8"), nullptr);
    EXPECT_EQ(Utf8ToAnsi("同步成功"), "同步成功");
    ASSERT_NE(std::setlocale(LC_ALL, "C"), nullptr);
    EXPECT_EQ(Utf8ToAnsi("同步 ok"), "?? ok");
    std::setlocale(LC_ALL, saved.c_str());
}

} // namespace
} // namespace morvex
