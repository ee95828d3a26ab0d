// The Windows program, morvex.exe, as its user meets it: the real program under Wine on a desktop
// of its own (tests/windows/gui-session.sh) against the stand-in service over loopback, with the
// prefix's real registry and DPAPI, driven through its windows' messages, with screenshots.
#include "Balloon.h"
#include "BuildConfig.h"
#include "ChildProcess.h"
#include "LinuxSide.h"
#include "ProgramWindow.h"
#include "RegistryTestSupport.h"
#include "Reply.h"
#include "RunningProgram.h"
#include "StandIn.h"
#include "WaitUntil.h"
#include "app/SettingsStore.h"
#include "common/windows/UniqueHandle.h"
#include "common/windows/WideText.h"
#include "win32/ProgramResources.h"
#include "window/ControlIds.h"
#include "window/MainWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <regex>
#include <sstream>
#include <string_view>
#include <thread>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

constexpr int IDC_LOGO = 1010;
const std::wstring kProfileKey = L"Software\\Local AppWizard-Generated Applications\\morvex";
const std::wstring kSettingsKey = kProfileKey + L"\\morvex";

// The stand-in's accounts (tests/fixtures/accounts/test-accounts.json): one asking for an update
// every second, one every thirty seconds, and one at level 2 that expires on 2030-01-15.
const std::string kFastToken = "fast-token";
const std::string kSlowToken = "slow-token";
const std::string kVipToken = "t0k+n/=&é ~";
const std::string kHost = "home.example.net";

// Notes how long an event took to reach the service, as the test saw it, in the suite's
// catch-up-timing.txt and in its output.
void NoteTime(std::string_view what, std::chrono::steady_clock::duration took) {
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(took).count();
    std::ofstream(ArtifactsPath() / "catch-up-timing.txt", std::ios::app)
        << what << ": " << milliseconds << " ms\n";
    std::printf("%.*s: %lld ms\n", static_cast<int>(what.size()), what.data(),
                static_cast<long long>(milliseconds));
}

// A status line: the local time, two blanks, the outcome.
bool IsStatus(const std::string& line, const std::string& outcome) {
    static const std::regex stamp(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d  )");
    std::smatch match;
    return std::regex_search(line, match, stamp) && line.substr(match.length()) == outcome;
}

class ProgramTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteKeyTree(HKEY_CURRENT_USER, kProfileKey);
        m_service.Start();
    }
    void TearDown() override { m_service.Stop(); }

    static void StoreSettings(const std::string& token, const std::string& hostname) {
        SettingsStore settings("morvex");
        std::string error;
        ASSERT_TRUE(settings.WriteToken(token, error)) << error;
        ASSERT_TRUE(settings.WriteHostname(hostname, error)) << error;
    }

    std::vector<standin::RequestRecord> Calls(const char* prefix) const {
        std::vector<standin::RequestRecord> calls;
        for (const standin::RequestRecord& record : m_service.Requests()) {
            if (record.path.rfind(prefix, 0) == 0) {
                calls.push_back(record);
            }
        }
        return calls;
    }
    std::vector<standin::RequestRecord> Updates() const { return Calls("/api/dyndns/v2/update"); }
    std::vector<standin::RequestRecord> ServiceCalls() const { return Calls("/api/"); }

    // Waits (at most 30 s) until control `id` of `window` says `text`.
    static bool WaitForText(const ProgramWindow& window, int id, const std::string& text) {
        return WaitUntil([&] { return window.Text(id) == text; });
    }
    // Waits (at most `limit`) until Stop is the enabled button and Start not (running), or the
    // reverse. The window swaps them one after the other.
    static bool WaitForRunning(const ProgramWindow& window, bool running,
                               std::chrono::milliseconds limit = 30s) {
        return WaitUntil(
            [&] {
                return window.Enabled(IDC_STOP) == running && window.Enabled(IDC_START) != running;
            },
            limit);
    }
    static bool WaitForStatus(const ProgramWindow& window, const std::string& outcome) {
        return WaitUntil([&] { return IsStatus(window.Text(IDC_STATUS), outcome); });
    }

    std::unique_ptr<StandIn> m_standIn = MakeStandIn();
    StandIn& m_service = *m_standIn;
};

// What `reg export` writes of the program's profile, as text.
std::string ExportedProfile() {
    const std::filesystem::path file = ArtifactsPath() / "profile.reg";
    std::filesystem::remove(file);
    ChildProcess reg(
        L"C:\\windows\\system32\\reg.exe",
        {"export", "HKCU\\" + WideToUtf8(kProfileKey), WideToUtf8(file.wstring()), "/y"});
    EXPECT_EQ(reg.Finish().exitCode, 0);
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // UTF-16 with its byte order mark.
    std::wstring wide(bytes.size() / 2, L'\0');
    std::memcpy(wide.data(), bytes.data(), wide.size() * 2);
    return WideToUtf8(wide);
}

// The bytes of `text` as a .reg file writes a binary value: "66,61,73,74".
std::string AsRegHex(std::string_view text) {
    std::string hex;
    char digits[4];
    for (const char c : text) {
        std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
        hex += (hex.empty() ? "" : ",") + std::string(digits);
    }
    return hex;
}

// First start, Start, the updates at the service's interval, where the settings and the token go,
// the debugger's lines, and Esc.
TEST_F(ProgramTest, FirstStartStartAndUpdatesAtTheServicesInterval) {
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    EXPECT_EQ(window.Text(IDC_TOKEN), "");
    EXPECT_EQ(window.Text(IDC_HOSTNAME), "");
    EXPECT_EQ(window.Text(IDC_STATUS), "");
    EXPECT_EQ(window.Text(IDC_PUBLIC_IP), "");
    EXPECT_EQ(window.Text(IDC_LEVEL), "服务级别：免费");
    EXPECT_EQ(window.Text(IDC_EXPIRY), "");
    EXPECT_TRUE(window.Enabled(IDC_START));
    EXPECT_FALSE(window.Enabled(IDC_STOP));
    EXPECT_EQ(window.FocusedControl(), IDC_START);
    EXPECT_TRUE(ServiceCalls().empty()) << "the first start asked the service";
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kSettingsKey, L"auto_run").type, REG_DWORD);
    Screenshot("01-first-start");

    window.SetText(IDC_TOKEN, kFastToken);
    window.SetText(IDC_HOSTNAME, kHost);
    window.Click(IDC_START);
    ASSERT_TRUE(WaitForStatus(window, "同步成功")) << window.Text(IDC_STATUS);
    EXPECT_TRUE(WaitForRunning(window, true));
    EXPECT_TRUE(WaitForText(window, IDC_PUBLIC_IP, "127.0.0.1")) << window.Text(IDC_PUBLIC_IP);
    const std::vector<standin::RequestRecord> calls = ServiceCalls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].path.rfind("/api/dyndns?", 0), 0u) << "first the account";
    EXPECT_EQ(calls[1].path.rfind("/api/dyndns/v2/update?", 0), 0u) << "then the update";
    EXPECT_EQ(window.FocusedControl(), IDC_STOP) << "Start hands the focus to Stop";

    // The account asks for an update every second: they come one interval apart, counted from
    // when the worker found the last one due (never sooner).
    ASSERT_TRUE(WaitUntil([&] { return Updates().size() >= 4; }));
    const std::vector<standin::RequestRecord> updates = Updates();
    for (std::size_t i = 1; i < updates.size(); ++i) {
        EXPECT_GE(updates[i].received - updates[i - 1].received, 900ms) << i;
    }
    Screenshot("02-after-update");

    // Stored: the host name as typed, the token only protected (never in clear anywhere in the
    // registry, nor in what reg export writes of the profile).
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kSettingsKey, L"hostname").Text(), kHost);
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, kSettingsKey, L"token").type, REG_BINARY);
    EXPECT_EQ(RegistryPlacesHolding(kFastToken), std::vector<std::string>());
    const std::string exported = ExportedProfile();
    EXPECT_NE(exported.find("\"hostname\"=\"" + kHost + "\""), std::string::npos) << exported;
    EXPECT_EQ(exported.find(kFastToken), std::string::npos) << exported;
    EXPECT_EQ(exported.find(AsRegHex(kFastToken)), std::string::npos) << exported;

    // The debugger's lines: each update, the auto-start entry; never the token.
    EXPECT_TRUE(program.WaitForDebugLine("UpdateDynDNS ... "));
    EXPECT_TRUE(program.WaitForDebugLine("RegSetValueExA  ok"));
    for (const std::string& line : program.DebugLines()) {
        EXPECT_EQ(line.find(kFastToken), std::string::npos) << line;
    }

    // Esc ends the program, and the updates with it.
    window.Key(VK_ESCAPE);
    EXPECT_EQ(program.ExitCode(), 0);
    const std::size_t after = Updates().size();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Updates().size(), after);
}

// With a token and a host name stored, a start resumes the updates by itself; a second copy is
// refused with a warning and exit code 0, and the first goes on.
TEST_F(ProgramTest, StoredSettingsResumeByThemselvesAndASecondCopyIsRefused) {
    StoreSettings(kFastToken, kHost);
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    EXPECT_FALSE(window.Enabled(IDC_START)) << "running when the window first shows";
    EXPECT_TRUE(window.Enabled(IDC_STOP));
    EXPECT_EQ(window.FocusedControl(), IDC_STOP);
    EXPECT_EQ(window.Text(IDC_HOSTNAME), kHost);
    EXPECT_EQ(window.Text(IDC_TOKEN), kFastToken) << "shown masked, but there";
    ASSERT_TRUE(WaitUntil([&] { return !Updates().empty(); })) << "the updates did not resume";
    ASSERT_TRUE(WaitForStatus(window, "同步成功")) << window.Text(IDC_STATUS);
    Screenshot("03-resumed");

    RunningProgram second;
    ProgramWindow box;
    ASSERT_TRUE(WaitUntil([&] { return (box = second.Window("morvex")) && box.Visible(); }));
    EXPECT_EQ(MessageBoxText(box), "程序已经运行");
    Screenshot("04-second-copy");
    box.Key(VK_RETURN);
    EXPECT_EQ(second.ExitCode(), 0);
    EXPECT_TRUE(program.Running());
    EXPECT_EQ(window.Text(IDC_HOSTNAME), kHost);

    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

// Each outcome of a Start on the status line, the service's own words as they stand.
TEST_F(ProgramTest, RefusalsAndMalformedRepliesOnTheStatusLine) {
    StoreSettings(kSlowToken, kHost);
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForStatus(window, "同步成功"));
    struct Case {
        const char* name;
        standin::Fault fault;
        std::string shown;
    };
    const auto verbatim = [](const char* reply) {
        return standin::Fault{.kind = standin::FaultKind::Verbatim, .body = Reply(reply)};
    };
    const Case cases[] = {
        {"param error", verbatim("update-param-error"), "同步失败: 请检查TOKEN、域名是否输入正确"},
        {"refusal in Chinese", verbatim("update-refusal-in-chinese"), "同步失败: 账户已停用"},
        {"markup characters in the words", verbatim("update-markup-characters-in-a-refusals-desc"),
         "同步失败: <b>paused</b> & <i>x</i>"},
        {"not JSON", {.kind = standin::FaultKind::NotJson}, "json decode failed"},
        {"server error",
         {.kind = standin::FaultKind::Status, .status = 500},
         "同步失败: http response error 500"},
    };
    for (const Case& c : cases) {
        window.Click(IDC_STOP);
        ASSERT_TRUE(WaitForRunning(window, false)) << c.name;
        // The account query and the update both get the fault; the update's outcome is the last.
        m_service.InjectFault(c.fault, 2);
        window.Click(IDC_START);
        EXPECT_TRUE(WaitForStatus(window, c.shown)) << c.name << ": " << window.Text(IDC_STATUS);
        EXPECT_TRUE(window.Enabled(IDC_STOP)) << "the worker goes on after " << c.name;
    }
    Screenshot("05-refusal");
    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

// A transfer that fails on the primary host is asked again of the secondary one, which then stays
// the first to be asked.
TEST_F(ProgramTest, FailoverToTheSecondHost) {
    StoreSettings(kSlowToken, kHost);
    m_service.InjectFault({.kind = standin::FaultKind::CloseMidBody}, 1, "127.0.0.1:8080");
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForStatus(window, "同步成功")) << window.Text(IDC_STATUS);
    const std::vector<standin::RequestRecord> calls = ServiceCalls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].listener, "127.0.0.1:8080");
    EXPECT_TRUE(calls[0].fault.has_value());
    EXPECT_EQ(calls[1].listener, "127.0.0.2:8080") << "the account query again, on the other host";
    EXPECT_EQ(calls[2].listener, "127.0.0.2:8080") << "the update where the last call went";
    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

// Stop ends the updates; Start begins them again. Stop while the service hangs gives up on the
// worker after five seconds; the tray's exit then ends the program at once, worker and all.
TEST_F(ProgramTest, StopAndAHungServiceThenTheExitCommand) {
    StoreSettings(kFastToken, kHost);
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return !Updates().empty(); }));

    window.Click(IDC_STOP);
    ASSERT_TRUE(WaitForRunning(window, false));
    EXPECT_TRUE(program.WaitForDebugLine("thread exit ..."));
    EXPECT_TRUE(program.WaitForDebugLine("thread exit ok"));
    const std::size_t stopped = Updates().size();
    std::this_thread::sleep_for(1500ms);
    EXPECT_EQ(Updates().size(), stopped) << "an update after Stop";

    m_service.ClearRequests();
    m_service.InjectFault({.kind = standin::FaultKind::Hang}, 8);
    window.Click(IDC_START);
    ASSERT_TRUE(WaitUntil([&] { return !ServiceCalls().empty(); }));
    window.Click(IDC_STOP);
    ASSERT_TRUE(WaitForRunning(window, false, 60s));
    EXPECT_TRUE(program.WaitForDebugLine("kill thread..."));
    const std::vector<std::string> after = program.DebugLines();
    ASSERT_FALSE(after.empty());
    EXPECT_EQ(after.back(), "thread exit ok") << "written once the wait gave up";

    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(10s), 1);
}

// Enter in a field ends the program as OK, Esc as Cancel; Enter on a focused button presses it.
// A Start with a field left empty says so in a warning box and starts nothing.
TEST_F(ProgramTest, EnterEscAndAStartWithAnEmptyField) {
    struct Ending {
        const char* name;
        int focused;
        WORD key;
    };
    const Ending endings[] = {{"Enter in the token field", IDC_TOKEN, VK_RETURN},
                              {"Enter in the host name field", IDC_HOSTNAME, VK_RETURN},
                              {"Esc", IDC_START, VK_ESCAPE}};
    for (const Ending& ending : endings) {
        RunningProgram program;
        const ProgramWindow window = program.WaitForWindow();
        ASSERT_TRUE(window) << ending.name;
        window.Focus(ending.focused);
        window.Key(ending.key);
        EXPECT_EQ(program.ExitCode(), 0) << ending.name;
    }

    struct Empty {
        const char* token;
        const char* hostname;
        const char* said;
    };
    const Empty empties[] = {{"", kHost.c_str(), "请输入TOKEN."},
                             {kSlowToken.c_str(), "", "请输入域名."}};
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    for (const Empty& empty : empties) {
        window.SetText(IDC_TOKEN, empty.token);
        window.SetText(IDC_HOSTNAME, empty.hostname);
        window.Focus(IDC_START);
        window.Key(VK_RETURN);
        ProgramWindow box;
        ASSERT_TRUE(WaitUntil([&] { return (box = program.Window("morvex")) && box.Visible(); }))
            << empty.said;
        EXPECT_EQ(MessageBoxText(box), empty.said);
        box.Key(VK_RETURN);
        EXPECT_TRUE(WaitUntil([&] { return !program.Window("morvex"); }));
        EXPECT_TRUE(window.Enabled(IDC_START)) << "nothing started";
    }
    EXPECT_TRUE(ServiceCalls().empty());
    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

// The tray icon's commands, as its menu and a double click send them, the close box, and the
// hourly timer while the window is in the tray.
TEST_F(ProgramTest, TrayCommandsShowHideAndExit) {
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    window.Command(ID_TRAY_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return !window.Visible(); })) << "显示窗口 hides a shown window";
    window.Command(ID_TRAY_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return window.Visible(); })) << "and brings it back";
    window.Close();
    EXPECT_TRUE(WaitUntil([&] { return !window.Visible(); })) << "the close box hides it";
    EXPECT_TRUE(program.Running());
    // The hourly timer's tick asks for the account, the window in the tray or not.
    window.TimerTick(MainWindow::kHourlyTimerId);
    EXPECT_TRUE(WaitUntil([&] { return !Calls("/api/dyndns?").empty(); })) << "no account query";
    window.Command(ID_TRAY_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return window.Visible(); }));
    window.SysCommand(MainWindow::kMinimizeCommand);
    ASSERT_TRUE(WaitUntil([&] { return window.Minimized(); }));
    window.Command(ID_TRAY_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return !window.Visible(); }));
    window.Command(ID_TRAY_SHOW);
    EXPECT_TRUE(WaitUntil([&] { return window.Visible(); }));
    EXPECT_TRUE(window.Minimized()) << "a minimised window comes back minimised";

    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

// The window menu's About item opens the About box, for every value of its low four bits; the
// logo opens the service's web page.
TEST_F(ProgramTest, AboutBoxAndLogo) {
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    for (const unsigned command : {MainWindow::kAboutCommand, MainWindow::kAboutCommand | 0xFu}) {
        window.SysCommand(command);
        const ProgramWindow about = program.WaitForWindow("About morvex");
        ASSERT_TRUE(about) << command;
        EXPECT_FALSE(IsWindowEnabled(window.Handle())) << "the main window waits for the box";
        about.Key(command == MainWindow::kAboutCommand ? VK_RETURN : VK_ESCAPE);
        EXPECT_TRUE(WaitUntil([&] { return !program.Window("About morvex"); })) << command;
    }

    const RECT logo = [&] {
        RECT rect{};
        GetWindowRect(window.Control(IDC_LOGO), &rect);
        return rect;
    }();
    ClickAt({(logo.left + logo.right) / 2, (logo.top + logo.bottom) / 2}, 1);
    EXPECT_TRUE(WaitUntil([] { return !BrowserLog().empty(); })) << "no browser was asked";
    EXPECT_EQ(BrowserLog(), std::string(build::kWebUrl) + "\n");
    window.Key(VK_ESCAPE);
    EXPECT_EQ(program.ExitCode(), 0);
}

// The tray's 立即更新 makes one update at once; a wake-up (WM_POWERBROADCAST with
// PBT_APMRESUMEAUTOMATIC) one more once the network has settled; with the worker stopped, neither
// makes any. The service asks for an update only every minute here, so that every update within
// the test is one of these.
TEST_F(ProgramTest, UpdateNowAndAWakeUpEachMakeOneUpdate) {
    using Clock = std::chrono::steady_clock;
    StoreSettings(kVipToken, kHost);
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitUntil([&] { return Updates().size() == 1; }));

    // Past the second after that update within which 立即更新 waits.
    std::this_thread::sleep_for(1500ms);
    const Clock::time_point asked = Clock::now();
    window.Command(ID_TRAY_UPDATE_NOW);
    ASSERT_TRUE(WaitUntil([&] { return Updates().size() == 2; }, 20s)) << "立即更新 made none";
    NoteTime("立即更新 to its request", Clock::now() - asked);
    std::this_thread::sleep_for(3s);
    EXPECT_EQ(Updates().size(), 2u) << "立即更新 made more than one update";

    // Past ten seconds after that update, so that only the settle time counts.
    std::this_thread::sleep_until(asked + 11s);
    const Clock::time_point woke = Clock::now();
    window.PowerEvent(PBT_APMRESUMEAUTOMATIC);
    ASSERT_TRUE(WaitUntil([&] { return Updates().size() == 3; }, 20s)) << "the wake-up made none";
    NoteTime("wake-up to its request", Clock::now() - woke);
    std::this_thread::sleep_for(4s);
    EXPECT_EQ(Updates().size(), 3u) << "the wake-up made more than one update";

    window.Click(IDC_STOP);
    ASSERT_TRUE(WaitForRunning(window, false));
    window.Command(ID_TRAY_UPDATE_NOW);
    window.PowerEvent(PBT_APMRESUMEAUTOMATIC);
    // Past the settle time, with a margin (the last update is long enough ago).
    std::this_thread::sleep_for(8s);
    EXPECT_EQ(Updates().size(), 3u) << "an update with the worker stopped";

    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

// An address change is told in the icon's balloon, once per change, with the addresses as the
// window shows them; the first address after the start is not (the start balloon says only that
// the program started).
TEST_F(ProgramTest, AnAddressChangeIsToldInTheBalloonOncePerChange) {
    StoreSettings(kVipToken, kHost);
    RunningProgram program;
    const ProgramWindow window = program.WaitForWindow();
    ASSERT_TRUE(window);
    ASSERT_TRUE(WaitForText(window, IDC_PUBLIC_IP, "127.0.0.1"));
    ASSERT_TRUE(WaitUntil([] { return BalloonText(ShownBalloon()) == "启动成功"; }))
        << BalloonText(ShownBalloon());

    const auto balloonSays = [](const std::string& text) {
        return WaitUntil([&] { return BalloonText(ShownBalloon()) == text; });
    };
    const auto updateNow = [&] {
        // A second after the last update at the soonest, as 立即更新 is served.
        std::this_thread::sleep_for(1500ms);
        const std::size_t before = Updates().size();
        window.Command(ID_TRAY_UPDATE_NOW);
        return WaitUntil([&] { return Updates().size() > before; });
    };

    m_service.InjectFault({.kind = standin::FaultKind::Verbatim,
                           .status = 200,
                           .body = R"({"code":0,"desc":"address updated","ip":"198.51.100.7",)"
                                   R"("timeval":60})"},
                          2);
    ASSERT_TRUE(updateNow());
    ASSERT_TRUE(WaitForText(window, IDC_PUBLIC_IP, "198.51.100.7"));
    EXPECT_TRUE(balloonSays("公网IP已变更: 127.0.0.1 → 198.51.100.7"))
        << BalloonText(ShownBalloon());
    Screenshot("balloon-address-changed");

    // The same address again: no balloon anew (the taskbar makes a window for each one).
    const HWND told = ShownBalloon();
    ASSERT_TRUE(updateNow());
    const bool anew = WaitUntil(
        [&] {
            const HWND shown = ShownBalloon();
            return shown != nullptr && shown != told;
        },
        3s);
    EXPECT_FALSE(anew) << BalloonText(ShownBalloon());

    // And back.
    ASSERT_TRUE(updateNow());
    EXPECT_TRUE(balloonSays("公网IP已变更: 198.51.100.7 → 127.0.0.1"))
        << BalloonText(ShownBalloon());

    window.Command(ID_TRAY_EXIT);
    EXPECT_EQ(program.ExitCode(), 1);
}

} // namespace
} // namespace morvex::testing
