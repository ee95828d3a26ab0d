// The settings store's promises, the same on every system: run on a scratch profile of its own.
#include "SettingsFixture.h"

#include <gtest/gtest.h>

#include <string>

namespace morvex::testing {
namespace {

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
    EXPECT_FALSE(m_profile.Exists()) << "reading made a profile";
    EXPECT_EQ(m_store.Location(), m_profile.Shown());
}

// Texts that a settings file or the registry could take for something else come back as typed.
TEST_F(SettingsStoreTest, HostnameComesBackAsTyped) {
    for (const std::string hostname :
         {"home.example.net", "   ", " padded ", "a,b", "@Variant(x)", "x=y;#z", "\"quoted\"",
          "back\\slash", "dømæin.example", "主机.example", "line\nbreak", ""}) {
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
        m_profile.StorePlain("plain-old", "home.example.net");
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

TEST_F(SettingsStoreTest, EntryThatIsNoTextReadsEmptyWithAnError) {
    m_profile.StoreNonText("token");
    std::string token = "old";
    std::string error;
    EXPECT_FALSE(m_store.ReadToken(token, error));
    EXPECT_EQ(token, "");
    EXPECT_NE(error.find("token"), std::string::npos) << error;
}

TEST_F(SettingsStoreTest, FailedWriteIsReported) {
    m_profile.RefuseWrites();
    std::string error;
    EXPECT_FALSE(m_store.WriteHostname("home.example.net", error));
    EXPECT_NE(error.find(m_profile.Shown()), std::string::npos) << error;
}

} // namespace
} // namespace morvex::testing
