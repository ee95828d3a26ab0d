// What a person sees of the Windows program at the desktop's density (100 % in one session of the
// suite, 200 % in another): the window with a service level and an expiry day, its tray menu
// opened by a right click on the icon, the About box and the window menu, each saved as a
// screenshot named with the density, to be looked at.
#include "LinuxSide.h"
#include "ProgramWindow.h"
#include "RegistryTestSupport.h"
#include "RunningProgram.h"
#include "StandIn.h"
#include "WaitUntil.h"
#include "app/SettingsStore.h"
#include "common/windows/WideText.h"
#include "win32/ProgramResources.h"
#include "window/ControlIds.h"
#include "window/MainWindow.h"

#include <gtest/gtest.h>

#include <commctrl.h>

#include <memory>
#include <optional>
#include <string>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

std::string WindowClass(HWND window) {
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return WideToUtf8(name);
}

// The first visible top-level window of class `windowClass` that `accept` takes; none if none is.
HWND TopLevelWindow(const char* windowClass, bool (*accept)(HWND) = nullptr) {
    struct Search {
        const char* windowClass;
        bool (*accept)(HWND);
        HWND found = nullptr;
    } search{windowClass, accept};
    EnumWindows(
        [](HWND window, LPARAM parameter) -> BOOL {
            auto& s = *reinterpret_cast<Search*>(parameter);
            if (IsWindowVisible(window) && WindowClass(window) == s.windowClass &&
                (s.accept == nullptr || s.accept(window))) {
                s.found = window;
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// The middle of the program's icon in the notification area. Wine's taskbar draws its icons
// itself, from its right end, each the small icon's size with a border of two pixels; the
// program's is the only one.
POINT TrayIconMiddle() {
    RECT bar{};
    GetWindowRect(FindWindowW(L"Shell_TrayWnd", nullptr), &bar);
    const int side = GetSystemMetricsForDpi(SM_CXSMICON, GetDpiForSystem()) + 4;
    return {bar.right - side / 2, (bar.top + bar.bottom) / 2};
}

bool IsBalloon(HWND window) {
    return (GetWindowLongPtrW(window, GWL_STYLE) & TTS_BALLOON) != 0;
}

std::string Density() {
    return std::to_string(MulDiv(static_cast<int>(GetDpiForSystem()), 100, 96));
}

TEST(Screens, WindowTrayMenuAndAboutBox) {
    // Places in the desktop's own pixels, whatever its density, for the clicks of X.
    SetThreadDpiAwarenessContext(DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2);
    const std::unique_ptr<StandIn> service = MakeStandIn();
    service->Start();
    DeleteKeyTree(HKEY_CURRENT_USER, L"Software\\Local AppWizard-Generated Applications\\morvex");
    {
        SettingsStore settings("morvex");
        std::string error;
        ASSERT_TRUE(settings.WriteToken("t0k+n/=&é ~", error)) << error;
        ASSERT_TRUE(settings.WriteHostname("home.example.net", error)) << error;
    }
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return window.Text(IDC_EXPIRY) == "到期日期：2030-01-15"; }))
        << window.Text(IDC_EXPIRY);
    EXPECT_EQ(window.Text(IDC_LEVEL), "服务级别：VIP2");
    ASSERT_TRUE(WaitUntil([&] { return window.Text(IDC_PUBLIC_IP) == "127.0.0.1"; }));
    // The start balloon goes by itself after a while; until then it covers the icon.
    ASSERT_TRUE(
        WaitUntil([] { return TopLevelWindow("tooltips_class32", IsBalloon) == nullptr; }, 60s));
    Screenshot("window-" + Density());

    ClickAt(TrayIconMiddle(), 3);
    ASSERT_TRUE(WaitUntil([] { return TopLevelWindow("#32768") != nullptr; }))
        << "no menu on a right click";
    Screenshot("tray-menu-" + Density());
    TypeKey("Escape");
    EXPECT_TRUE(WaitUntil([] { return TopLevelWindow("#32768") == nullptr; }));
    EXPECT_TRUE(program.Running()) << "closing the menu is no command";

    window.SysCommand(MainWindow::kAboutCommand);
    const ProgramWindow about = program.WaitForWindow("About morvex");
    ASSERT_TRUE(about);
    Screenshot("about-box-" + Density());
    about.Key(VK_RETURN);
    EXPECT_TRUE(WaitUntil([&] { return !program.Window("About morvex"); }));

    // The window menu (Alt+Space), its About item after a separator at the end.
    SetForegroundWindow(window.Handle());
    TypeKey("alt+space");
    ASSERT_TRUE(WaitUntil([] { return TopLevelWindow("#32768") != nullptr; })) << "no window menu";
    Screenshot("window-menu-" + Density());
    TypeKey("Escape");
    EXPECT_TRUE(WaitUntil([] { return TopLevelWindow("#32768") == nullptr; }));

    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
    service->Stop();
}

} // namespace
} // namespace morvex::testing
