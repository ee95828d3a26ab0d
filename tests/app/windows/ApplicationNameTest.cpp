#include "HelperProcess.h"
#include "TemporaryFolder.h"
#include "common/windows/WideText.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace morvex::testing {
namespace {

// The name is the executable's file name without its extension: a copy under another name is
// another application. The path is the one Windows started, in UTF-8.
TEST(ApplicationName, IsTheBaseNameOfTheExecutable) {
    const TemporaryFolder folder;
    struct Case {
        const char* file;
        const char* name;
    };
    for (const Case& c : {Case{"morvex.exe", "morvex"},
                          Case{"dir with blank\\other name.bin.exe", "other name.bin"},
                          Case{"UPPER.EXE", "UPPER"}, Case{"程序 ø.exe", "程序 ø"}}) {
        const std::filesystem::path program = folder.Path() / Utf8ToWide(c.file);
        CopyHelperTo(program);
        const ProcessResult name = RunHelper(program, {"name"});
        EXPECT_EQ(name.exitCode, 0) << c.file;
        EXPECT_EQ(name.out, std::string(c.name) + "\n") << c.file;
        const ProcessResult path = RunHelper(program, {"path"});
        EXPECT_EQ(path.out, WideToUtf8(program.native()) + "\n") << c.file;
    }
}

} // namespace
} // namespace morvex::testing
