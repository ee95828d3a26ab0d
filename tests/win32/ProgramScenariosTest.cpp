// The Windows program, morvex.exe, as its user meets it, under Wine on a desktop of its own
// (tests/windows/gui-session.sh), against the stand-in service over loopback.
#include "LinuxSide.h"
#include "ProgramWindow.h"
#include "RunningProgram.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>

namespace morvex::testing {
namespace {

constexpr int IDC_TOKEN = 1001;
constexpr int IDC_STOP = 1002;
constexpr int IDC_START = 1003;
constexpr int IDC_HOSTNAME = 1005;
constexpr int IDC_STATUS = 1006;

TEST(Win32Program, FirstStartShowsTheWindow) {
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window.Text(IDC_TOKEN), "");
    EXPECT_EQ(window.Text(IDC_HOSTNAME), "");
    EXPECT_EQ(window.Text(IDC_STATUS), "");
    EXPECT_EQ(window.Text(IDC_START), "启动");
    EXPECT_TRUE(window.Enabled(IDC_START));
    Screenshot("01-first-start");

    RunningProgram second;
    ProgramWindow box;
    ASSERT_TRUE(WaitUntil([&] { return (box = second.Window("morvex")) && box.Visible(); }));
    EXPECT_EQ(MessageBoxText(box), "程序已经运行");
    Screenshot("02-second-copy");
    box.Key(VK_RETURN);
    EXPECT_EQ(second.ExitCode(), 0);

    window.Key(VK_ESCAPE);
    EXPECT_EQ(program.ExitCode(), 0);
}

} // namespace
} // namespace morvex::testing
