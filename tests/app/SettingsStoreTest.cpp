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

TEST_F(SettingsStoreTest, FirstReadOnAnEmptyProfileIsEmpty) {
    std::string token = "old";
    std::string hostname = "old";
    std::string error;
    EXPECT_TRUE(m_store.ReadToken(token, error));
    EXPECT_TRUE(m_store.ReadHostname(hostname, error));
    EXPECT_EQ(token, "");
    EXPECT_EQ(hostname, "");
    EXPECT_EQ(error, "");
    EXPECT_FALSE(fs::exists(m_file)) << "reading made a file";
    EXPECT_EQ(m_store.Location(), m_file.string());
}

// Texts that an INI file could take for something else come back as typed.
TEST_F(SettingsStoreTest, HostnameComesBackAsTyped) {
    for (const std::string hostname :
         {"home.example.net", "   ", " padded ", "a,b", "@Variant(x)", "x=y;#z", "\"quoted\"",
          "back\\slash", "dømæin.example", "line\nbreak", ""}) {
        std::string error;
        ASSERT_TRUE(m_store.WriteHostname(hostname, error)) << error;
        std::string read;
        EXPECT_TRUE(Reopened().ReadHostname(read, error)) << error;
        EXPECT_EQ(read, hostname);
    }
    EXPECT_EQ(Stored("hostname"), "") << "an empty text is stored, not removed";
}

// Start with an empty token field clears only `token`; with an empty domain field only
// `hostname`.
TEST_F(SettingsStoreTest, ClearingOneEntryLeavesTheOther) {
    struct Case {
        bool clearToken;
        std::string token;
        std::string hostname;
    };
    for (const Case& c : {Case{true, "", "home.example.net"}, Case{false, "plain-old", ""}}) {
        WriteFile(m_file, "[morvex]\ntoken=plain-old\nhostname=home.example.net\n");
        std::string error;
        ASSERT_TRUE(c.clearToken ? m_store.WriteToken("", error) : m_store.WriteHostname("", error))
            << error;
        EXPECT_EQ(Stored("token"), c.token);
        EXPECT_EQ(Stored("hostname"), c.hostname);
    }
}

TEST_F(SettingsStoreTest, AutoRunIsOne) {
    std::string error;
    ASSERT_TRUE(m_store.WriteAutoRun(error)) << error;
    EXPECT_EQ(Stored("auto_run"), "1");
}

// The new file is written beside the old and renamed over it; a reader never sees half a file.
TEST_F(SettingsStoreTest, WriteReplacesTheFileAsAWhole) {
    std::string error;
    ASSERT_TRUE(m_store.WriteHostname("first.example", error)) << error;
    struct stat before {};
    ASSERT_EQ(stat(m_file.c_str(), &before), 0);
    ASSERT_TRUE(m_store.WriteHostname("second.example", error)) << error;
    struct stat after {};
    ASSERT_EQ(stat(m_file.c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino);
    for (const auto& item : fs::directory_iterator(m_file.parent_path())) {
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
    WriteFile(m_file, "[morvex]\ntoken=plain-old\nhostname=old.example\nnot a setting\n"
                      "[other]\nkey=value\n");

    std::string hostname;
    std::string error;
    EXPECT_FALSE(m_store.ReadHostname(hostname, error));
    EXPECT_EQ(hostname, "old.example");
    EXPECT_NE(error.find(m_file.string()), std::string::npos) << error;

    ASSERT_TRUE(m_store.WriteHostname("new.example", error)) << error;
    EXPECT_EQ(Stored("hostname"), "new.example");
    EXPECT_EQ(Stored("token"), "plain-old");
    EXPECT_NE(ReadFile(m_file).find("[other]\nkey=value\n"), std::string::npos);
}

TEST_F(SettingsStoreTest, EntryThatIsNoTextReadsEmptyWithAnError) {
    // Unquoted, a comma makes a list.
    WriteFile(m_file, "[morvex]\ntoken=abc, def\n");
    std::string token = "old";
    std::string error;
    EXPECT_FALSE(m_store.ReadToken(token, error));
    EXPECT_EQ(token, "");
    EXPECT_NE(error.find("token"), std::string::npos) << error;
}

TEST_F(SettingsStoreTest, FailedWriteIsReported) {
    fs::create_directories(m_file);
    std::string error;
    EXPECT_FALSE(m_store.WriteHostname("home.example.net", error));
    EXPECT_NE(error.find(m_file.string()), std::string::npos) << error;
}

} // namespace
} // namespace morvex::testing
