// What the settings store promises of its file on Linux.
#include "AppTestSupport.h"
#include "SettingsFixture.h"
#include "TemporaryFolder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace morvex::testing {
namespace {

namespace fs = std::filesystem;

using SettingsStoreTest = SettingsFixture;

// The new file is written beside the old and renamed over it; a reader never sees half a file.
TEST_F(SettingsStoreTest, WriteReplacesTheFileAsAWhole) {
    const fs::path file(m_profile.Location());
    std::string error;
    ASSERT_TRUE(m_store.WriteHostname("first.example", error)) << error;
    struct stat before {};
    ASSERT_EQ(stat(file.c_str(), &before), 0);
    ASSERT_TRUE(m_store.WriteHostname("second.example", error)) << error;
    struct stat after {};
    ASSERT_EQ(stat(file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    for (const auto& item : fs::directory_iterator(file.parent_path())) {
        EXPECT_EQ(item.path().string().find(m_name + ".conf."), std::string::npos)
            << "left behind: " << item.path();
    }
}

// Made on the application name alone, the store keeps the user's settings file for that name (the
// test main gave this process an XDG_CONFIG_HOME of its own).
TEST(SettingsStoreDefault, FileIsTheUsersOneForTheApplicationName) {
    const fs::path expected = fs::path(std::getenv("XDG_CONFIG_HOME")) /
                              "Local AppWizard-Generated Applications" / "morvex.conf";
    EXPECT_EQ(SettingsStore("morvex").Location(), expected.string());
}

// A process that ends at once after the call, without any clean-up, has its value on disk; two
// executable names keep two profiles.
TEST(SettingsStoreProcess, WriteIsOnDiskBeforeTheCallReturns) {
    const TemporaryFolder folder;
    const fs::path config = folder.Path() / "config";
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("XDG_CONFIG_HOME", ToQString(config));
    for (const std::string name : {"morvex", "renamed"}) {
        const QString program = CopyHelper(folder.Path() / name);
        const ProcessResult run = RunProcess(
            program, {"write-hostname", QString::fromStdString(name + ".example")}, environment);
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    const fs::path profiles = config / "Local AppWizard-Generated Applications";
    EXPECT_EQ(ReadFile(profiles / "morvex.conf"), "[morvex]\nhostname=morvex.example\n");
    EXPECT_EQ(ReadFile(profiles / "renamed.conf"), "[morvex]\nhostname=renamed.example\n");
}

// A line that cannot be read is reported; every setting that can be read is kept when the file is
// written again.
TEST_F(SettingsStoreTest, UnreadableLineIsReportedAndTheSettingsKept) {
    const fs::path file(m_profile.Location());
    WriteFile(file, "[morvex]\ntoken=plain-old\nhostname=old.example\nnot a setting\n"
                    "[other]\nkey=value\n");

    std::string hostname;
    std::string error;
    EXPECT_FALSE(m_store.ReadHostname(hostname, error));
    EXPECT_EQ(hostname, "old.example");
    EXPECT_NE(error.find(file.string()), std::string::npos) << error;

    ASSERT_TRUE(m_store.WriteHostname("new.example", error)) << error;
    EXPECT_EQ(Stored("hostname"), "new.example");
    EXPECT_EQ(Stored("token"), "plain-old");
    EXPECT_NE(ReadFile(file).find("[other]\nkey=value\n"), std::string::npos);
}

} // namespace
} // namespace morvex::testing
