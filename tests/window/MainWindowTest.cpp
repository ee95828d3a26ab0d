// The main window's behaviour with no toolkit under it: MainWindow on a recording stand-in for the
// toolkit (RecordingSurface), with the real settings store on a scratch profile, the real
// auto-start entry, and the real controller and worker against the stand-in service. The same
// source on every system; the Qt window's tests (tests/ui/) and the desktop suite show the widgets.
#include "window/MainWindow.h"

#include "BuildConfig.h"
#include "QueuedHandOver.h"
#include "RecordingSurface.h"
#include "ScratchProfile.h"
#include "TwoHostFixture.h"
#include "WaitUntil.h"
#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "service/DisplayReport.h"
#include "service/MarkupTexts.h"
#include "service/ShownText.h"
#include "window/ControlIds.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;
using standin::FaultKind;
using ::testing::AllOf;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using ::testing::IsEmpty;
using ::testing::Matcher;
using ::testing::StartsWith;

std::string NewApplicationName() {
    static int count = 0;
    return "window-test-" + std::to_string(++count);
}

// One main window as a front end makes it, on a settings profile of its own.
struct TestWindow {
    // Runs the set-up; `prepare` first leaves in the profile what an earlier run did.
    void SetUp(const std::function<void(const ScratchProfile&)>& prepare = {}) {
        if (prepare) {
            prepare(profile);
        }
        window.OnInitDialog();
    }

    // Delivers the worker's changes until one of them is a status line.
    bool WaitForStatusLine() {
        return WaitUntil([&] {
            display.Deliver();
            return std::any_of(surface.Events().begin(), surface.Events().end(),
                               [](const std::string& event) {
                                   return event.starts_with("text " + std::to_string(IDC_STATUS));
                               });
        });
    }

    const std::string name = NewApplicationName();
    ScratchProfile profile{name};
    SettingsStore settings{name, profile.Location()};
    RecordingSurface surface;
    QueuedHandOver display{[this](const DisplayChange& change) { window.ApplyChange(change); }};
    MainWindow window{surface, settings, display};
};

// What an earlier run of the program left: both values, for a worker asked every second.
void BothStored(const ScratchProfile& profile) {
    profile.StorePlain(kFastToken, kTestHost);
}

std::string Markup(int control, const DisplayText& markup) {
    const auto* narrow = std::get_if<std::string>(&markup);
    return "markup " + std::to_string(control) + " " +
           (narrow != nullptr ? *narrow : Utf8(std::get<std::u16string>(markup)));
}

class MainWindowTest : public TwoHostFixture {
protected:
    void SetUp() override {
        TwoHostFixture::SetUp();
        UseLiveHosts();
    }

    // The update requests the stand-in has had since its log was last cleared.
    std::size_t Updates() const {
        const auto requests = m_service.Requests();
        return static_cast<std::size_t>(
            std::count_if(requests.begin(), requests.end(), [](const auto& record) {
                return record.path.starts_with("/api/dyndns/v2/update");
            }));
    }
};

using MainWindowSetUp = MainWindowTest;
using MainWindowVisibility = MainWindowTest;
using MainWindowCommands = MainWindowTest;
using MainWindowCatchUp = MainWindowTest;

// The set-up's steps in their order: the stored values read (a warning first when one cannot be)
// and shown, what the window shows before any account query, the tray icon and, only when a
// notification area took it, the start balloon, the buttons' images with Stop disabled, the
// worker's auto-start when both stored values have characters (Stop enabled after it, not
// before), and last the hourly timer.
TEST_F(MainWindowSetUp, StepsComeInTheirOrder) {
    const std::string freeLevel = Markup(IDC_LEVEL, ServiceLevelMarkup(0));
    const std::string noExpiry = Markup(IDC_EXPIRY, std::u16string());
    const std::string hourly = "timer 0 every 3600000 ms";
    struct Case {
        const char* name;
        std::function<void(const ScratchProfile&)> earlierRun;
        bool notificationArea;
        std::vector<Matcher<std::string>> steps;
    };
    const Case cases[] = {
        {"first start",
         {},
         true,
         {"field 1001 ", "field 1005 ", freeLevel, noExpiry, "tray icon HalvenorDDNS",
          "balloon morvex: 启动成功", "image 1003", "enable 1002 off", "image 1002", hourly}},
        {"no notification area",
         {},
         false,
         {"field 1001 ", "field 1005 ", freeLevel, noExpiry, "tray icon HalvenorDDNS", "image 1003",
          "enable 1002 off", "image 1002", hourly}},
        {"both values stored",
         [](const ScratchProfile& profile) { profile.StorePlain(kSlowToken, kTestHost); },
         true,
         {"field 1001 " + kSlowToken, "field 1005 " + kTestHost, freeLevel, noExpiry,
          "tray icon HalvenorDDNS", "balloon morvex: 启动成功", "image 1003", "enable 1002 off",
          "image 1002", "enable 1002 on", "enable 1003 off", hourly}},
        {"only the host name stored",
         [](const ScratchProfile& profile) { profile.StorePlain("", kTestHost); },
         true,
         {"field 1001 ", "field 1005 " + kTestHost, freeLevel, noExpiry, "tray icon HalvenorDDNS",
          "balloon morvex: 启动成功", "image 1003", "enable 1002 off", "image 1002", hourly}},
        {"the token cannot be read",
         [](const ScratchProfile& profile) { profile.StoreNonText("token"); },
         true,
         {AllOf(StartsWith("warning " + ApplicationName() + ": "), HasSubstr("token")),
          "field 1001 ", "field 1005 ", freeLevel, noExpiry, "tray icon HalvenorDDNS",
          "balloon morvex: 启动成功", "image 1003", "enable 1002 off", "image 1002", hourly}},
    };
    for (const Case& c : cases) {
        TestWindow w;
        w.surface.m_hasNotificationArea = c.notificationArea;
        w.SetUp(c.earlierRun);
        EXPECT_THAT(w.surface.Take(), ElementsAreArray(c.steps)) << c.name;
        EXPECT_FALSE(w.window.InTray()) << c.name;
        EXPECT_EQ(w.profile.Stored("auto_run"), "1") << c.name;
        w.window.OnBnClickedStop();
    }
}

// The worker's outcomes, handed over from its thread, reach their controls: the account's level
// and expiry and the address as markup, the status line as plain text.
TEST_F(MainWindowSetUp, TheWorkersOutcomesReachTheirControls) {
    TestWindow w;
    w.SetUp([](const ScratchProfile& profile) { profile.StorePlain(kTestToken, kTestHost); });
    w.surface.Take();
    ASSERT_TRUE(WaitUntil([&] {
        w.display.Deliver();
        return w.surface.Events().size() >= 4;
    }));
    EXPECT_THAT(w.surface.Take(),
                ElementsAre(Markup(IDC_LEVEL, ServiceLevelMarkup(2)),
                            Markup(IDC_EXPIRY, ExpiryRunningMarkup(u"2030-01-15")),
                            Markup(IDC_PUBLIC_IP, PublicIpMarkup("127.0.0.1")),
                            AllOf(StartsWith("text 1006 "), EndsWith("  同步成功"))));
    w.window.OnBnClickedStop();
}

// The public IP box's addresses, each as the service sent it and as the display mapping hands it
// to the window (cut, cleaned, escaped into the box's markup): the user is told once per change,
// with the addresses as the box shows them; never of the first one after the start, nor of the
// same one again.
TEST_F(MainWindowSetUp, AnAddressChangeIsToldOncePerChange) {
    const std::string told = "notification morvex: 公网IP已变更: ";
    const std::string longText(300, '9');
    struct Case {
        const char* name;
        std::vector<std::string> addresses;
        std::vector<std::string> notifications;
    };
    const Case cases[] = {
        {"the first address", {"198.51.100.7"}, {}},
        {"the same address again", {"198.51.100.7", "198.51.100.7", "198.51.100.7"}, {}},
        {"a new address",
         {"198.51.100.7", "203.0.113.9", "203.0.113.9"},
         {told + "198.51.100.7 → 203.0.113.9"}},
        {"there and back",
         {"198.51.100.7", "2001:db8::1", "198.51.100.7"},
         {told + "198.51.100.7 → 2001:db8::1", told + "2001:db8::1 → 198.51.100.7"}},
        {"an empty box between two addresses",
         {"198.51.100.7", "", "203.0.113.9"},
         {told + "198.51.100.7 → 203.0.113.9"}},
        {"markup characters shown as text",
         {"198.51.100.7", "<b>&amp;'x\""},
         {told + "198.51.100.7 → <b>&amp;'x\""}},
        {"control characters cleaned as the box cleans them",
         {"198.51.100.7", "203.0.113.9\x01\x1f"},
         {told + "198.51.100.7 → 203.0.113.9??"}},
        {"a long text cut as the box cuts it",
         {"198.51.100.7", longText},
         {told + "198.51.100.7 → " + std::string(kLongestShownText, '9') + "…"}},
    };
    for (const Case& c : cases) {
        TestWindow w;
        w.SetUp();
        DisplayReport report(w.display);
        std::vector<std::string> notifications;
        for (const std::string& address : c.addresses) {
            report.Address(ShownText("ip", address));
            for (const std::string& event : w.surface.Take()) {
                if (event.starts_with("notification ")) {
                    notifications.push_back(event);
                }
            }
        }
        EXPECT_EQ(notifications, c.notifications) << c.name;
    }
}

// Where the window goes for the tray's show command, the close box and the window menu, with and
// without a notification area, and whether it counts as in the tray afterwards.
TEST_F(MainWindowVisibility, TrayShowCloseBoxAndWindowMenu) {
    using Action = void (*)(MainWindow&);
    const Action trayShow = [](MainWindow& w) { w.OnTrayShow(); };
    const Action closeBox = [](MainWindow& w) { w.OnClose(); };
    const Action menuClose = [](MainWindow& w) { w.OnSysCommand(MainWindow::kCloseCommand); };
    const Action menuMinimize = [](MainWindow& w) { w.OnSysCommand(MainWindow::kMinimizeCommand); };
    struct Case {
        const char* name;
        bool notificationArea;
        std::vector<Action> actions;
        std::vector<std::string> shown;
        bool inTray;
    };
    const Case cases[] = {
        {"the tray's show hides, then restores",
         true,
         {trayShow, trayShow},
         {"hide", "restore"},
         false},
        {"the close box hides into the tray, the tray's show brings it back",
         true,
         {closeBox, trayShow},
         {"hide", "restore"},
         false},
        {"a hidden window stays hidden at a second close",
         true,
         {closeBox, closeBox, trayShow},
         {"hide", "hide", "restore"},
         false},
        {"without a notification area the close box minimises",
         false,
         {closeBox},
         {"minimise"},
         false},
        {"the window menu's Close is the close box", true, {menuClose}, {"hide"}, true},
        {"and minimises without a notification area", false, {menuClose}, {"minimise"}, false},
        {"a minimised window hides into the tray",
         true,
         {menuMinimize, trayShow},
         {"minimise", "hide"},
         true},
    };
    for (const Case& c : cases) {
        TestWindow w;
        w.surface.m_hasNotificationArea = c.notificationArea;
        w.SetUp();
        w.surface.Take();
        for (const Action action : c.actions) {
            action(w.window);
        }
        EXPECT_EQ(w.surface.Take(), c.shown) << c.name;
        EXPECT_EQ(w.window.InTray(), c.inTray) << c.name;
    }
}

// The About item whatever the low four bits; what the window does not handle itself (moving,
// sizing, restoring a minimised window) is left to the system.
TEST_F(MainWindowVisibility, WindowMenuOpensTheAboutBoxAndLeavesTheRestToTheSystem) {
    TestWindow w;
    w.SetUp();
    w.surface.Take();
    for (unsigned command = 0x0010; command <= 0x001F; ++command) {
        EXPECT_TRUE(w.window.OnSysCommand(command)) << command;
    }
    EXPECT_EQ(w.surface.Take(), std::vector<std::string>(16, "about"));
    for (const unsigned command : {0xF000U, 0xF010U, 0xF030U, 0xF100U, 0xF120U}) {
        EXPECT_FALSE(w.window.OnSysCommand(command)) << command;
    }
    EXPECT_THAT(w.surface.Take(), IsEmpty());
}

// A click that reaches a disabled button's handler (held back while the settings were stored)
// does nothing: Stop while idle, Start while running.
TEST_F(MainWindowCommands, AClickOnADisabledButtonDoesNothing) {
    TestWindow w;
    w.SetUp();
    w.surface.Take();
    w.window.OnCommand(IDC_STOP);
    EXPECT_THAT(w.surface.Take(), IsEmpty());

    w.surface.Type(IDC_TOKEN, kSlowToken);
    w.surface.Type(IDC_HOSTNAME, kTestHost);
    w.window.OnCommand(IDC_START);
    EXPECT_EQ(w.surface.Take(), (std::vector<std::string>{"enable 1002 on", "enable 1003 off"}));
    w.surface.Type(IDC_TOKEN, "");
    w.window.OnCommand(IDC_START);
    EXPECT_THAT(w.surface.Take(), IsEmpty()) << "a second Start ran";
    w.window.OnCommand(IDC_STOP);
    EXPECT_EQ(w.surface.Take(), (std::vector<std::string>{"enable 1003 on", "enable 1002 off"}));
}

// The logo opens the service's web page; where nothing can, a beep and a warning box naming it.
TEST_F(MainWindowCommands, LogoOpensTheWebPageOrSaysWhyNot) {
    const std::string open = "open " + std::string(build::kWebUrl);
    struct Case {
        bool opens;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {true, {open}},
        {false,
         {open, "beep",
          "warning " + ApplicationName() + ": 无法打开网页 " + build::kWebUrl +
              "：没有找到能打开它的程序。"}},
    };
    for (const Case& c : cases) {
        TestWindow w;
        w.SetUp();
        w.surface.Take();
        w.surface.m_webPageOpens = c.opens;
        w.window.OnLogoClicked();
        EXPECT_EQ(w.surface.Take(), c.shown) << c.opens;
    }
}

// The tray's exit: the icon goes first, then the Stop steps, then the process ends with exit code
// 1, with or without a worker.
TEST_F(MainWindowCommands, TrayExitRemovesTheIconStopsAndEndsWithOne) {
    for (const bool running : {false, true}) {
        TestWindow w;
        w.SetUp(running ? BothStored : nullptr);
        if (running) {
            ASSERT_TRUE(w.WaitForStatusLine());
        }
        w.surface.Take();
        w.window.OnTrayExit();
        EXPECT_EQ(w.surface.Take(), (std::vector<std::string>{"tray icon removed", "enable 1003 on",
                                                              "enable 1002 off", "end process 1"}))
            << running;
    }
}

// The window's end runs the Stop steps; only when they gave up on a worker stuck in its request
// does the process end at once, with exit code 0.
TEST_F(MainWindowCommands, TheWindowsEndEndsTheProcessOnlyAfterAGiveUp) {
    struct Case {
        const char* name;
        bool running;
        bool hung;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        {"no worker", false, false, {"enable 1003 on", "enable 1002 off"}},
        {"a worker that stops", true, false, {"enable 1003 on", "enable 1002 off"}},
        {"a worker in a hung request",
         true,
         true,
         {"enable 1003 on", "enable 1002 off", "end process 0"}},
    };
    for (const Case& c : cases) {
        TestWindow w;
        w.SetUp(c.running ? BothStored : nullptr);
        if (c.running) {
            // The first update answered in full, so that a fault goes to the next one.
            ASSERT_TRUE(w.WaitForStatusLine()) << c.name;
        }
        if (c.hung) {
            // The next update hangs on both hosts, about ten seconds in all.
            m_service.InjectFault({.kind = FaultKind::Hang}, 2);
            const auto requestsBefore = m_service.Requests().size();
            ASSERT_TRUE(WaitUntil([&] { return m_service.Requests().size() > requestsBefore; }))
                << c.name;
        }
        w.surface.Take();
        w.window.OnWindowEnded();
        EXPECT_EQ(w.surface.Take(), c.shown) << c.name;
        EXPECT_EQ(w.window.GaveUpOnWorker(), c.hung) << c.name;
        if (c.hung) {
            // An hourly query waits for the request lock until the hung request has ended, so no
            // worker is left inside one when the test ends.
            w.window.OnTimer(MainWindow::kHourlyTimerId);
        }
    }
}

// The tray's "立即更新", a wake-up and a network change each make one update of the running worker
// before the service's interval (60 s here) is over: the request at once, the others once the
// network has settled and at least ten seconds after the update before. Every wait ends well
// before the interval would bring an update of its own.
TEST_F(MainWindowCatchUp, EachEventMakesOneUpdateOfTheRunningWorker) {
    using Event = void (MainWindow::*)();
    const std::pair<const char*, Event> events[] = {
        {"立即更新", &MainWindow::OnTrayUpdateNow},
        {"wake-up", &MainWindow::OnResume},
        {"network change", &MainWindow::OnNetworkChange},
    };
    for (const auto& [name, event] : events) {
        TestWindow w;
        m_service.ClearRequests();
        w.SetUp([](const ScratchProfile& profile) { profile.StorePlain(kTestToken, kTestHost); });
        ASSERT_TRUE(WaitUntil([&] { return Updates() == 1u; })) << name;
        (w.window.*event)();
        EXPECT_TRUE(WaitUntil([&] { return Updates() == 2u; })) << name;
        // Quiet long enough for a second catch-up to show, well short of the next interval.
        std::this_thread::sleep_for(4s);
        EXPECT_EQ(Updates(), 2u) << name;
        w.window.OnBnClickedStop();
    }
}

// With the worker stopped, none of them asks the service.
TEST_F(MainWindowCatchUp, NothingWhileTheWorkerIsStopped) {
    TestWindow w;
    w.SetUp([](const ScratchProfile& profile) { profile.StorePlain(kTestToken, kTestHost); });
    ASSERT_TRUE(WaitUntil([&] { return Updates() == 1u; }));
    w.window.OnBnClickedStop();
    w.window.OnTrayUpdateNow();
    w.window.OnResume();
    w.window.OnNetworkChange();
    // Past the settle time and the ten seconds after the last update, with a margin.
    std::this_thread::sleep_for(15s);
    EXPECT_EQ(Updates(), 1u);
}

} // namespace
} // namespace morvex::testing
