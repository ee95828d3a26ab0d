// Run through with-session-bus.sh: the TokenWithKeyring cases on a bus with an unlocked GNOME
// Keyring, the TokenWithoutSecretService cases on a bus where nothing provides the Secret Service.
#include "AppTestSupport.h"
#include "SettingsFixture.h"
#include "app/linux/TokenMarker.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

namespace fs = std::filesystem;

const std::string kMarker(kProtectedTokenMarker);

// Every folder a secret could have been written to: the settings file's, the home, the XDG
// folders, the keyring's files.
std::vector<fs::path> PlacesOnDisk(const fs::path& settingsFolder) {
    std::vector<fs::path> places{settingsFolder};
    for (const char* variable :
         {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_RUNTIME_DIR"}) {
        if (const char* value = std::getenv(variable)) {
            places.emplace_back(value);
        }
    }
    return places;
}

class TokenFixture : public SettingsFixture {
protected:
    const fs::path m_file{m_profile.Location()};
    // The temporary folder that holds the settings file's folder.
    const fs::path m_folder = m_file.parent_path().parent_path();

    void ExpectBus(const char* mode) {
        const char* bus = std::getenv("MORVEX_TEST_BUS");
        ASSERT_TRUE(bus != nullptr && std::string(bus) == mode)
            << "run these tests through tests/app/with-session-bus.sh " << mode;
    }

    // The token as the keyring itself gives it, asked with the desktop's own tool.
    ProcessResult KeyringLookup(const std::string& application) const {
        return RunProcess(
            "secret-tool",
            {"lookup", "user", "token", "server", QString::fromStdString(application)},
            QProcessEnvironment::systemEnvironment());
    }

    std::string ReadToken(bool& ok, std::string& error) const {
        std::string token = "not read";
        ok = Reopened().ReadToken(token, error);
        return token;
    }
};

class TokenWithKeyring : public TokenFixture {
protected:
    void SetUp() override { ExpectBus("keyring"); }
};

TEST_F(TokenWithKeyring, StoredTokenIsInTheKeyringAndOnlyTheMarkerOnDisk) {
    for (const std::string& token : std::vector<std::string>{
             "t0k3n-1234567890", "   ", "tök,en=;#\"\\ ~", std::string(300, 'x') + "-long"}) {
        std::string error;
        ASSERT_TRUE(m_store.WriteToken(token, error)) << error;
        EXPECT_EQ(Stored("token"), kMarker);
        EXPECT_EQ(KeyringLookup(m_name).out, token);
        bool ok = false;
        EXPECT_EQ(ReadToken(ok, error), token);
        EXPECT_TRUE(ok) << error;
        if (token.size() >= 8) {
            EXPECT_EQ(FilesContaining(PlacesOnDisk(m_folder), token), std::vector<std::string>{});
        }
    }
}

TEST_F(TokenWithKeyring, PlainTokenIsUsedAndReplacedAtTheNextStore) {
    WriteFile(m_file, "[morvex]\ntoken=plain-secret-42\nhostname=home.example.net\n");
    bool ok = false;
    std::string error;
    EXPECT_EQ(ReadToken(ok, error), "plain-secret-42");
    EXPECT_TRUE(ok) << error;

    ASSERT_TRUE(m_store.WriteToken("plain-secret-42", error)) << error;
    EXPECT_EQ(Stored("token"), kMarker);
    EXPECT_EQ(Stored("hostname"), "home.example.net");
    EXPECT_EQ(KeyringLookup(m_name).out, "plain-secret-42");
    EXPECT_EQ(FilesContaining(PlacesOnDisk(m_folder), "plain-secret-42"),
              std::vector<std::string>{});
}

// As after the settings were copied to another machine: the marker is there, the token is not.
TEST_F(TokenWithKeyring, TokenMissingFromTheKeyringReadsEmptyWithAnError) {
    std::string error;
    ASSERT_TRUE(m_store.WriteToken("gone-token", error)) << error;
    ASSERT_EQ(RunProcess("secret-tool",
                         {"clear", "user", "token", "server", QString::fromStdString(m_name)},
                         QProcessEnvironment::systemEnvironment())
                  .exitCode,
              0);

    bool ok = true;
    EXPECT_EQ(ReadToken(ok, error), "");
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("missing from the desktop keyring"), std::string::npos) << error;
    EXPECT_EQ(Stored("token"), kMarker) << "the entry is kept for a later store";
}

TEST_F(TokenWithKeyring, EachApplicationNameHasItsOwnToken) {
    SettingsStore other(m_name + "-other");
    std::string error;
    ASSERT_TRUE(m_store.WriteToken("token-of-one", error)) << error;
    ASSERT_TRUE(other.WriteToken("token-of-other", error)) << error;

    bool ok = false;
    EXPECT_EQ(ReadToken(ok, error), "token-of-one");
    std::string read;
    EXPECT_TRUE(other.ReadToken(read, error)) << error;
    EXPECT_EQ(read, "token-of-other");

    // Clearing one removes its keyring copy and leaves the other's.
    ASSERT_TRUE(m_store.WriteToken("", error)) << error;
    EXPECT_EQ(Stored("token"), "");
    EXPECT_NE(KeyringLookup(m_name).exitCode, 0) << "the cleared token is still in the keyring";
    EXPECT_EQ(KeyringLookup(m_name + "-other").out, "token-of-other");
}

class TokenWithoutSecretService : public TokenFixture {
protected:
    void SetUp() override { ExpectBus("bare"); }
};

TEST_F(TokenWithoutSecretService, StoreFailsClearlyAndNothingIsWrittenInClear) {
    for (const std::string& before : std::vector<std::string>{
             "", "[morvex]\nhostname=home.example.net\n", "[morvex]\ntoken=" + kMarker + "\n"}) {
        WriteFile(m_file, before);
        std::string error;
        EXPECT_FALSE(m_store.WriteToken("never-in-clear-7", error));
        EXPECT_NE(error.find("not saved"), std::string::npos) << error;
        EXPECT_NE(error.find("keyring"), std::string::npos) << error;
        EXPECT_EQ(ReadFile(m_file), before) << "a failed store changed the settings";
        EXPECT_EQ(FilesContaining(PlacesOnDisk(m_folder), "never-in-clear-7"),
                  std::vector<std::string>{});
    }
}

TEST_F(TokenWithoutSecretService, ProtectedTokenReadsEmptyWithAnError) {
    WriteFile(m_file, "[morvex]\ntoken=" + kMarker + "\nhostname=home.example.net\n");
    bool ok = true;
    std::string error;
    EXPECT_EQ(ReadToken(ok, error), "");
    EXPECT_FALSE(ok);
    EXPECT_NE(error.find("could not be read"), std::string::npos) << error;

    // The host name is not affected.
    std::string hostname;
    EXPECT_TRUE(m_store.ReadHostname(hostname, error)) << error;
    EXPECT_EQ(hostname, "home.example.net");
}

// The keyring cannot give the stored token back, so the program shows an empty field: storing
// that empty field must not clear the token the user never cleared.
TEST_F(TokenWithoutSecretService, EmptyTokenKeepsAStoredTokenThatCouldNotBeRead) {
    const std::string before = "[morvex]\nhostname=home.example.net\ntoken=" + kMarker + "\n";
    WriteFile(m_file, before);
    std::string token;
    std::string error;
    EXPECT_FALSE(m_store.ReadToken(token, error));
    EXPECT_TRUE(m_store.TokenUnread());
    EXPECT_TRUE(m_store.WriteToken("", error)) << error;
    EXPECT_EQ(ReadFile(m_file), before);

    // A token typed anew replaces it as usual (here the keyring refuses it, so nothing changes).
    EXPECT_FALSE(m_store.WriteToken("typed-anew-5", error));
    EXPECT_TRUE(m_store.TokenUnread());
    EXPECT_EQ(ReadFile(m_file), before);
}

// A plain token needs no keyring to be read.
TEST_F(TokenWithoutSecretService, PlainTokenIsStillRead) {
    WriteFile(m_file, "[morvex]\ntoken=plain-secret-42\n");
    bool ok = false;
    std::string error;
    EXPECT_EQ(ReadToken(ok, error), "plain-secret-42");
    EXPECT_TRUE(ok) << error;
}

} // namespace
} // namespace morvex::testing
