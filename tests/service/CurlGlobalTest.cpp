#include "TwoHostFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace morvex::testing {
namespace {

using standin::FaultKind;
using namespace std::chrono_literals;

class CurlGlobalTest : public TwoHostFixture {
protected:
    void SetUp() override {
        // The case ends a process of its own; it runs this test binary afresh.
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        TwoHostFixture::SetUp();
        UseLiveHosts();
    }
};

// libcurl's global state is the process's. A process that leaves main while a thread it gave up on
// is still inside a request ends cleanly: the state is not torn down under that request.
TEST_F(CurlGlobalTest, ProcessEndsCleanlyWhileARequestIsStillRunning) {
    EXPECT_EXIT(
        {
            std::string reply;
            std::string error;
            if (HttpGet(kStatusPath, reply, error) != RequestEnd::kAnswered) {
                std::_Exit(2);
            }
            m_service.InjectFault({.kind = FaultKind::Hang}, 2);
            std::thread([] {
                std::string hungReply;
                std::string hungError;
                HttpGet(kStatusPath, hungReply, hungError);
            }).detach();
            while (m_service.Requests().size() < 2) {
                std::this_thread::sleep_for(5ms);
            }
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace morvex::testing
