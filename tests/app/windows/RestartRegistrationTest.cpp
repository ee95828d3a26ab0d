#include "app/windows/RestartRegistration.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <array>

namespace morvex::testing {
namespace {

// The test program itself is registered: the registration goes again at the end, so that Windows
// never starts the tests anew.
class RestartRegistration : public ::testing::Test {
protected:
    ~RestartRegistration() override { UnregisterApplicationRestart(); }
};

TEST_F(RestartRegistration, IsTakenByTheSystem) {
    EXPECT_TRUE(RegisterForRestart());
}

// Windows restarts the program with no arguments, whatever the cause.
TEST_F(RestartRegistration, HasNoArgumentsAndNoExceptions) {
    ASSERT_TRUE(RegisterForRestart());
    std::array<wchar_t, RESTART_MAX_CMD_LINE> commandLine{};
    DWORD size = commandLine.size();
    DWORD flags = ~0UL;
    const HRESULT read =
        GetApplicationRestartSettings(GetCurrentProcess(), commandLine.data(), &size, &flags);
    if (read == E_NOTIMPL) {
        GTEST_SKIP() << "this system keeps no restart registration to read back (Wine)";
    }
    ASSERT_EQ(read, S_OK);
    EXPECT_STREQ(commandLine.data(), L"");
    EXPECT_EQ(flags, 0UL);
}

} // namespace
} // namespace morvex::testing
