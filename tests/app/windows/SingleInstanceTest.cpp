#include "ChildProcess.h"
#include "HelperProcess.h"
#include "TemporaryFolder.h"
#include "common/windows/UniqueHandle.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

namespace morvex::testing {
namespace {

// Every copy of the program, whatever its file is called, meets at the named mutex; once the
// first copy has ended, however it ended, the next one is the first again.
TEST(SingleInstance, SecondCopyIsRefusedWhileTheFirstRuns) {
    const TemporaryFolder folder;
    const std::filesystem::path renamed = folder.Path() / "renamed copy.exe";
    CopyHelperTo(renamed);
    for (const bool killed : {true, false}) {
        ChildProcess first(HelperPath(), {"lock"});
        std::string answer;
        ASSERT_TRUE(first.ReadLine(answer));
        ASSERT_EQ(answer, "first");

        for (const std::filesystem::path& program : {HelperPath(), renamed}) {
            const ProcessResult second = RunHelper(program, {"lock"});
            EXPECT_EQ(second.exitCode, 0);
            EXPECT_EQ(second.out, "second\n");
            EXPECT_EQ(second.err, "") << "a running first copy is no error";
        }

        if (killed) {
            first.Kill();
        } else {
            first.CloseInput();
            EXPECT_EQ(first.Finish().exitCode, 0);
        }
        EXPECT_EQ(RunHelper(renamed, {"lock"}).out, "first\n") << (killed ? "killed" : "ended");
    }
}

// Another kind of object under the name (here an event) keeps the mutex from being made: the
// copy says so and takes itself for a second one.
TEST(SingleInstance, MutexThatCannotBeMadeIsReported) {
    const UniqueHandle squatter(CreateEventW(nullptr, TRUE, FALSE, L"morvex"));
    ASSERT_TRUE(squatter);
    const ProcessResult run = RunHelper(HelperPath(), {"lock"});
    EXPECT_EQ(run.exitCode, 0);
    EXPECT_EQ(run.out, "second\n");
    EXPECT_EQ(run.err, "CreateMutex failed: " + std::to_string(ERROR_INVALID_HANDLE) + "\n");
}

} // namespace
} // namespace morvex::testing
