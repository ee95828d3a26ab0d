#include "AppTestSupport.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace morvex::testing {
namespace {

// The name comes from the executable file itself: a copy under another name is another
// application, a link to the program is the same one.
TEST(ApplicationName, IsTheFileNameOfTheRealExecutable) {
    const TemporaryFolder folder;
    const QString morvex = CopyHelper(folder.Path() / "morvex");
    const QString renamed = CopyHelper(folder.Path() / "dir with blank" / "other name.bin");
    const std::filesystem::path link = folder.Path() / "alias";
    std::filesystem::create_symlink(folder.Path() / "morvex", link);

    struct Case {
        QString program;
        std::string name;
    };
    for (const Case& c : {Case{morvex, "morvex"}, Case{renamed, "other name.bin"},
                          Case{ToQString(link), "morvex"}}) {
        const ProcessResult run =
            RunProcess(c.program, {"name"}, QProcessEnvironment::systemEnvironment());
        EXPECT_EQ(run.exitCode, 0) << c.program.toStdString();
        EXPECT_EQ(run.out, c.name + "\n") << c.program.toStdString();
    }
}

} // namespace
} // namespace morvex::testing
