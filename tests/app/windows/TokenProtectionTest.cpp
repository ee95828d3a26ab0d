// The token in the registry: protected for the user with DPAPI (a REG_BINARY entry), never in
// clear; a plain one from an older set-up read and replaced; one that cannot be unprotected kept.
#include "RegistryTestSupport.h"
#include "SettingsFixture.h"
#include "common/windows/WideText.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace morvex::testing {
namespace {

class TokenProtection : public SettingsFixture {
protected:
    // The token entry as the registry holds it.
    StoredValue StoredToken() const {
        return ReadStoredValue(HKEY_CURRENT_USER, Utf8ToWide(m_profile.Location()) + L"\\morvex",
                               L"token");
    }

    void StoreTokenBytes(const std::vector<BYTE>& bytes) const {
        SetStoredValue(HKEY_CURRENT_USER, Utf8ToWide(m_profile.Location()) + L"\\morvex", L"token",
                       REG_BINARY, bytes.data(), bytes.size());
    }

    std::string ReadToken(bool& ok, std::string& error) const {
        std::string token = "not read";
        ok = Reopened().ReadToken(token, error);
        return token;
    }
};

TEST_F(TokenProtection, StoredTokenIsProtectedAndNeverInClear) {
    for (const std::string& token :
         std::vector<std::string>{"t0k3n-1234567890", "   ", "tök,en=;#\"\\ ~", "令牌-1234567890",
                                  std::string(300, 'x') + "-long"}) {
        std::string error;
        ASSERT_TRUE(m_store.WriteToken(token, error)) << error;
        const StoredValue stored = StoredToken();
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_BINARY)) << token;
        bool ok = false;
        EXPECT_EQ(ReadToken(ok, error), token);
        EXPECT_TRUE(ok) << error;
        if (token.size() >= 8) {
            EXPECT_EQ(RegistryPlacesHolding(token), std::vector<std::string>{});
        }
    }
}

TEST_F(TokenProtection, PlainTokenIsUsedAndReplacedAtTheNextStore) {
    m_profile.StorePlain("plain-secret-42", "home.example.net");
    ASSERT_EQ(RegistryPlacesHolding("plain-secret-42").size(), 1U)
        << "the search finds it in clear";
    bool ok = false;
    std::string error;
    EXPECT_EQ(ReadToken(ok, error), "plain-secret-42");
    EXPECT_TRUE(ok) << error;
    EXPECT_FALSE(m_store.TokenUnread());

    ASSERT_TRUE(m_store.WriteToken("plain-secret-42", error)) << error;
    EXPECT_EQ(StoredToken().type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(Stored("hostname"), "home.example.net");
    EXPECT_EQ(ReadToken(ok, error), "plain-secret-42");
    EXPECT_EQ(RegistryPlacesHolding("plain-secret-42"), std::vector<std::string>{});
}

// Clearing the token field stores an empty text, whatever was there.
TEST_F(TokenProtection, EmptyTokenIsAnEmptyText) {
    std::string error;
    ASSERT_TRUE(m_store.WriteToken("to-be-cleared-1", error)) << error;
    ASSERT_TRUE(m_store.WriteToken("", error)) << error;
    const StoredValue stored = StoredToken();
    EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(stored.Text(), "");
    bool ok = false;
    EXPECT_EQ(ReadToken(ok, error), "");
    EXPECT_TRUE(ok) << error;
}

struct UnreadableCase {
    const char* what;
    // The protected entry as it is found, made from a good one (`good`).
    std::vector<BYTE> (*make)(const std::vector<BYTE>& good);
};

void PrintTo(const UnreadableCase& unreadable, std::ostream* out) {
    *out << unreadable.what;
}

class UnreadableToken : public TokenProtection,
                        public ::testing::WithParamInterface<UnreadableCase> {};

// As after the profile was copied to another user or computer: the token reads as empty, the user
// is told, and the entry stays as it was until a token is typed anew.
TEST_P(UnreadableToken, IsReportedAndKeptUntilReplaced) {
    std::string error;
    ASSERT_TRUE(m_store.WriteToken("good-token-77", error)) << error;
    const std::vector<BYTE> found = GetParam().make(StoredToken().data);
    StoreTokenBytes(found);
    ASSERT_TRUE(m_store.WriteHostname("home.example.net", error)) << error;

    std::string token = "old";
    error.clear();
    EXPECT_FALSE(m_store.ReadToken(token, error));
    EXPECT_EQ(token, "");
    EXPECT_TRUE(m_store.TokenUnread());
    EXPECT_NE(error.find("could not be read"), std::string::npos) << error;
    EXPECT_NE(error.find("another computer"), std::string::npos) << error;

    // The empty field at the next Start is no wish to clear it.
    EXPECT_TRUE(m_store.WriteToken("", error)) << error;
    EXPECT_EQ(StoredToken().type, static_cast<DWORD>(REG_BINARY));
    EXPECT_EQ(StoredToken().data, found);
    std::string hostname;
    EXPECT_TRUE(m_store.ReadHostname(hostname, error)) << error;
    EXPECT_EQ(hostname, "home.example.net");

    // A token typed anew replaces it.
    ASSERT_TRUE(m_store.WriteToken("typed-anew-5", error)) << error;
    EXPECT_FALSE(m_store.TokenUnread());
    EXPECT_EQ(StoredToken().type, static_cast<DWORD>(REG_BINARY));
    bool ok = false;
    EXPECT_EQ(ReadToken(ok, error), "typed-anew-5");
    EXPECT_TRUE(ok) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UnreadableToken,
    ::testing::Values(
        UnreadableCase{"GarbageBytes",
                       [](const std::vector<BYTE>&) {
                           return std::vector<BYTE>{0x01, 0x00, 0x00, 0x00, 0xde, 0xad, 0xbe,
                                                    0xef, 0x13, 0x37, 0x42, 0x00, 0xff};
                       }},
        UnreadableCase{"NoBytes", [](const std::vector<BYTE>&) { return std::vector<BYTE>{}; }},
        // Protected for this user, then changed: what another user's or computer's key gives.
        UnreadableCase{"OneByteChanged",
                       [](const std::vector<BYTE>& good) {
                           std::vector<BYTE> changed = good;
                           changed[changed.size() - 8] ^= 0x5a;
                           return changed;
                       }}),
    [](const ::testing::TestParamInfo<UnreadableCase>& info) {
        return std::string(info.param.what);
    });

} // namespace
} // namespace morvex::testing
