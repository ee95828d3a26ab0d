// What the settings store promises of its registry key on Windows.
#include "HelperProcess.h"
#include "RegistryTestSupport.h"
#include "SettingsFixture.h"
#include "TemporaryFolder.h"
#include "common/windows/WideText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace morvex::testing {
namespace {

const std::wstring kProfiles = L"Software\\Local AppWizard-Generated Applications";

class RegistryProfile : public SettingsFixture {
protected:
    std::wstring EntriesKey() const { return Utf8ToWide(m_profile.Location()) + L"\\morvex"; }
};

// The entries have the types the program has always written: texts, the number 1, and the token
// in its protected form.
TEST_F(RegistryProfile, EntriesHaveTheirTypes) {
    std::string error;
    ASSERT_TRUE(m_store.WriteHostname("home.example.net", error)) << error;
    ASSERT_TRUE(m_store.WriteAutoRun(error)) << error;
    ASSERT_TRUE(m_store.WriteToken("t0k3n-types", error)) << error;

    const StoredValue hostname = ReadStoredValue(HKEY_CURRENT_USER, EntriesKey(), L"hostname");
    EXPECT_EQ(hostname.type, static_cast<DWORD>(REG_SZ));
    // With its terminating null.
    EXPECT_EQ(hostname.data.size(), (std::string("home.example.net").size() + 1) * 2);
    const StoredValue autoRun = ReadStoredValue(HKEY_CURRENT_USER, EntriesKey(), L"auto_run");
    EXPECT_EQ(autoRun.type, static_cast<DWORD>(REG_DWORD));
    EXPECT_EQ(Stored("auto_run"), "1");
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, EntriesKey(), L"token").type,
              static_cast<DWORD>(REG_BINARY));
}

struct ForeignValueCase {
    const char* what;
    DWORD type;
    std::wstring bytes; // the value's data, as UTF-16 code units
    bool readable;
    std::string hostname;
};

void PrintTo(const ForeignValueCase& foreign, std::ostream* out) {
    *out << foreign.what;
}

class ForeignHostname : public RegistryProfile,
                        public ::testing::WithParamInterface<ForeignValueCase> {};

// Values written by hand or by another tool: a text is read as far as its first null, with or
// without its end; anything else is no text and is reported.
TEST_P(ForeignHostname, IsReadAsFarAsItIsAText) {
    const ForeignValueCase& c = GetParam();
    SetStoredValue(HKEY_CURRENT_USER, EntriesKey(), L"hostname", c.type, c.bytes.data(),
                   c.bytes.size() * sizeof(wchar_t));
    std::string hostname = "old";
    std::string error;
    EXPECT_EQ(m_store.ReadHostname(hostname, error), c.readable) << error;
    EXPECT_EQ(hostname, c.hostname);
    if (!c.readable) {
        EXPECT_NE(error.find("hostname"), std::string::npos) << error;
        EXPECT_NE(error.find(m_profile.Shown()), std::string::npos) << error;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ForeignHostname,
    ::testing::Values(
        ForeignValueCase{"TextWithoutItsNull", REG_SZ, L"home.example", true, "home.example"},
        ForeignValueCase{"TextWithTwoNulls", REG_SZ, std::wstring(L"home\0\0", 6), true, "home"},
        ForeignValueCase{"EmptyValue", REG_SZ, L"", true, ""},
        ForeignValueCase{"ExpandableText", REG_EXPAND_SZ, std::wstring(L"%HOME%\0", 7), false, ""},
        ForeignValueCase{"ListOfTexts", REG_MULTI_SZ, std::wstring(L"a\0b\0\0", 5), false, ""},
        ForeignValueCase{"Binary", REG_BINARY, L"ab", false, ""}),
    [](const ::testing::TestParamInfo<ForeignValueCase>& info) {
        return std::string(info.param.what);
    });

// Keys that are missing are made by the first write, not by a read.
TEST(RegistryProfileKeys, MissingKeysAreMadeByTheFirstWrite) {
    const ScratchProfile scratch("deep");
    const std::string location = scratch.Location() + "\\not\\there\\yet";
    SettingsStore store("deep", location);
    std::string hostname;
    std::string error;
    EXPECT_TRUE(store.ReadHostname(hostname, error)) << error;
    EXPECT_FALSE(scratch.Exists()) << "reading made a key";
    ASSERT_TRUE(store.WriteHostname("deep.example", error)) << error;
    EXPECT_EQ(
        ReadStoredValue(HKEY_CURRENT_USER, Utf8ToWide(location) + L"\\morvex", L"hostname").Text(),
        "deep.example");
}

// As when the key belongs to someone else: both reads say where and what, and give nothing.
TEST_F(RegistryProfile, KeyThatCannotBeReadIsReported) {
    m_profile.StorePlain("plain-hidden", "hidden.example");
    const LimitedKey lockedOut(HKEY_CURRENT_USER, EntriesKey(), KeyAccess::None);
    std::string hostname = "old";
    std::string error;
    EXPECT_FALSE(m_store.ReadHostname(hostname, error));
    EXPECT_EQ(hostname, "");
    EXPECT_NE(error.find(m_profile.Shown() + " cannot be read"), std::string::npos) << error;
    std::string token = "old";
    error.clear();
    EXPECT_FALSE(m_store.ReadToken(token, error));
    EXPECT_EQ(token, "");
    EXPECT_FALSE(m_store.TokenUnread()) << "nothing protected was found";
    EXPECT_NE(error.find(m_profile.Shown() + " cannot be read"), std::string::npos) << error;
}

// Made on the application name alone, the store keeps the user's key for that name.
TEST(RegistryProfileDefault, KeyIsTheUsersOneForTheApplicationName) {
    const std::string name = "morvex-test-" + std::to_string(GetCurrentProcessId());
    const std::wstring key = kProfiles + L"\\" + Utf8ToWide(name);
    SettingsStore store(name);
    EXPECT_EQ(store.Location(), "HKEY_CURRENT_USER\\" + WideToUtf8(key) + "\\morvex");
    std::string error;
    EXPECT_TRUE(store.WriteHostname("default.example", error)) << error;
    EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, key + L"\\morvex", L"hostname").Text(),
              "default.example");
    DeleteKeyTree(HKEY_CURRENT_USER, key);
}

// A process that ends at once after the call has its value stored (Wine keeps the registry in
// its server, so only Windows shows it reached the disk); two executable names keep two profiles.
TEST(RegistryProfileProcess, WriteIsStoredBeforeTheCallReturns) {
    const TemporaryFolder folder;
    for (const std::string name : {"morvex", "renamed copy"}) {
        DeleteKeyTree(HKEY_CURRENT_USER, kProfiles + L"\\" + Utf8ToWide(name));
        const std::filesystem::path program = folder.Path() / Utf8ToWide(name + ".exe");
        CopyHelperTo(program);
        const ProcessResult run = RunHelper(program, {"write-hostname", name + ".example"});
        EXPECT_EQ(run.exitCode, 0) << run.err;
    }
    for (const std::string name : {"morvex", "renamed copy"}) {
        const std::wstring key = kProfiles + L"\\" + Utf8ToWide(name);
        EXPECT_EQ(ReadStoredValue(HKEY_CURRENT_USER, key + L"\\morvex", L"hostname").Text(),
                  name + ".example");
        DeleteKeyTree(HKEY_CURRENT_USER, key);
    }
}

} // namespace
} // namespace morvex::testing
