// The program asked from outside to end: by the message the installer and uninstaller broadcast,
// and by the session's end as logoff and the restart manager send it. Each ends it as 退出程序
// does (exit code 1, the updates stopped); a session end that another program called off does
// not.
#include "win32/EndRequest.h"

#include "ProgramWindow.h"
#include "RegistryTestSupport.h"
#include "RunningProgram.h"
#include "StandIn.h"
#include "WaitUntil.h"
#include "app/SettingsStore.h"
#include "win32/ProgramResources.h"

#include <gtest/gtest.h>

#include <thread>

namespace morvex::testing {
namespace {

using namespace std::chrono_literals;

const std::wstring kProfileKey = L"Software\\Local AppWizard-Generated Applications\\morvex";

struct AskToEnd {
    const char* name;
    bool broadcast; // to every top-level window, as the installer posts it; else sent to the window
    bool registered; // the installer's message; else WM_ENDSESSION
    WPARAM wParam;
    LPARAM lParam;
    bool ends;
};

const AskToEnd kRequests[] = {
    {"the installer's broadcast", true, true, 0, 0, true},
    {"the restart manager", false, false, TRUE, ENDSESSION_CLOSEAPP, true},
    {"logoff", false, false, TRUE, ENDSESSION_LOGOFF, true},
    {"a session end called off", false, false, FALSE, 0, false},
};

class EndRequestTest : public ::testing::Test {
protected:
    void SetUp() override {
        DeleteKeyTree(HKEY_CURRENT_USER, kProfileKey);
        m_service->Start();
        // An account that asks for an update every second: the updates visibly go on or stop.
        SettingsStore settings("morvex");
        std::string error;
        ASSERT_TRUE(settings.WriteToken("fast-token", error)) << error;
        ASSERT_TRUE(settings.WriteHostname("home.example.net", error)) << error;
    }
    void TearDown() override { m_service->Stop(); }

    std::size_t Updates() const {
        std::size_t updates = 0;
        for (const standin::RequestRecord& record : m_service->Requests()) {
            updates += record.path.rfind("/api/dyndns/v2/update", 0) == 0 ? 1 : 0;
        }
        return updates;
    }

    std::unique_ptr<StandIn> m_service = MakeStandIn();
};

TEST_F(EndRequestTest, AskedFromOutsideItEndsAsTheExitCommandDoes) {
    for (const AskToEnd& request : kRequests) {
        SCOPED_TRACE(request.name);
        RunningProgram program;
        const ProgramWindow window = program.WaitForWindow();
        ASSERT_TRUE(window);
        const std::size_t before = Updates();
        ASSERT_TRUE(WaitUntil([&] { return Updates() > before; })) << "the updates did not run";
        // In the tray, as it mostly is when an installer runs: hidden windows are asked too.
        window.Close();
        ASSERT_TRUE(WaitUntil([&] { return !window.Visible(); }));

        const UINT message =
            request.registered ? RegisterWindowMessageW(kEndRequestName) : WM_ENDSESSION;
        if (request.broadcast) {
            ASSERT_TRUE(PostMessageW(HWND_BROADCAST, message, request.wParam, request.lParam));
        } else {
            // Sent, as Windows sends it; the program may end before the call returns.
            DWORD_PTR result = 0;
            SendMessageTimeoutW(window.Handle(), message, request.wParam, request.lParam,
                                SMTO_ABORTIFHUNG, 10'000, &result);
        }

        if (!request.ends) {
            std::this_thread::sleep_for(500ms);
            EXPECT_TRUE(program.Running());
            const std::size_t now = Updates();
            EXPECT_TRUE(WaitUntil([&] { return Updates() > now; })) << "the updates stopped";
            window.Command(ID_TRAY_EXIT);
        }
        EXPECT_EQ(program.ExitCode(), 1);
        const std::size_t after = Updates();
        std::this_thread::sleep_for(1500ms);
        EXPECT_EQ(Updates(), after) << "an update after the end";
    }
}

} // namespace
} // namespace morvex::testing
