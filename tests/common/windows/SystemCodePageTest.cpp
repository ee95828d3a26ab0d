// The program's narrow texts where Windows keeps the system's own ANSI code page (Windows 10
// before 1903 ignores the manifest's request for UTF-8): this test program has no manifest, and
// runs under Wine with the code pages of a Western and of a Chinese system (tests/common).
#include "common/AnsiToUtf16.h"
#include "common/Utf8ToAnsi.h"
#include "common/windows/WideText.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace morvex {
namespace {

TEST(SystemCodePage, TheServicesTextsShowAsTheyCameWhateverTheCodePage) {
    ASSERT_NE(GetACP(), static_cast<UINT>(CP_UTF8)) << "this program must run without the manifest";
    const struct {
        const char* what;
        std::string utf8;
        std::u16string shown;
    } cases[] = {
        {"Chinese", "同步失败: 余额不足", u"同步失败: 余额不足"},
        {"Latin", "café ü", u"café ü"},
        {"beyond the BMP", "\xF0\x9F\x98\x80", u"\U0001F600"},
        {"ASCII", "1.2.3.4", u"1.2.3.4"},
    };
    for (const auto& c : cases) {
        // The status line: narrowed, then widened for SetWindowTextW.
        const std::wstring status = Utf8ToWide(Utf8ToAnsi(c.utf8));
        EXPECT_EQ(std::u16string(status.begin(), status.end()), c.shown) << c.what << " status";
        // A narrow markup text (the address box) widened for its parsing.
        EXPECT_EQ(AnsiToUtf16(c.utf8), c.shown) << c.what << " markup";
    }
    // Ill-formed UTF-8 is repaired, as on every system.
    EXPECT_EQ(Utf8ToAnsi("a\xFFz"), "a\xEF\xBF\xBDz");
    EXPECT_EQ(AnsiToUtf16("a\xFFz"), u"a\uFFFDz");
}

} // namespace
} // namespace morvex
