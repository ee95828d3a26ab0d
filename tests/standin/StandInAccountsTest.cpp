// Accounts files.
#include "StandInFixture.h"
#include "TemporaryFile.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;

TEST(LoadAccountsTest, ReadsFieldsAndDefaults) {
    const TemporaryFile file(kAccountsFile);
    const std::vector<Account> accounts = LoadAccounts(file.Path());
    // An ASSERT, because the checks below index both entries.
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].token, "limited-token");
    EXPECT_EQ(accounts[0].hosts, std::vector<std::string>{"home.example.org"});
    EXPECT_EQ(accounts[0].vipLevel, 3);
    EXPECT_EQ(accounts[0].expiredDatetime, "2030-01-31 00:00:00");
    EXPECT_EQ(accounts[0].timeval, 120);
    // The second account is compared with a default-constructed Account instead of fixed numbers,
    // so the test stays valid when the defaults of the struct change.
    const Account defaults;
    EXPECT_TRUE(accounts[1].hosts.empty());
    EXPECT_EQ(accounts[1].vipLevel, defaults.vipLevel);
    EXPECT_TRUE(accounts[1].expiredDatetime.empty());
    EXPECT_EQ(accounts[1].timeval, defaults.timeval);
}

TEST(LoadAccountsTest, RejectsBadFilesNamingFileAndFault) {
    // The complaint is only a part of the expected message, so the wording around it may change
    // freely.
    struct Case {
        std::string name;
        std::optional<std::string> content; // nothing: no such file
        std::string complaint;
    };
    // Where a single entry is at fault, the message must give its position counted from 0: the
    // second account without a token is accounts[1], and the number in the hosts list is hosts[1].
    // The timeval of 10000000000 lies beyond even an unsigned 32-bit integer.
    const Case cases[] = {
        {"missing file", std::nullopt, "cannot be opened"},
        {"bad JSON", R"({"accounts": [)", "not valid JSON"},
        {"no accounts array", R"({"accounts": {}})", R"("accounts" array)"},
        {"token missing", R"({"accounts": [{"token": "a"}, {"hosts": []}]})",
         "accounts[1].token is missing"},
        {"level not a number", R"({"accounts": [{"token": "a", "vip_level": "3"}]})",
         "accounts[0].vip_level must be an integer"},
        {"hosts not an array", R"({"accounts": [{"token": "a", "hosts": "h"}]})",
         "accounts[0].hosts must be an array"},
        {"host not a string", R"({"accounts": [{"token": "a", "hosts": ["h", 1]}]})",
         "accounts[0].hosts[1] must be a string"},
        {"timeval too large", R"({"accounts": [{"token": "a", "timeval": 10000000000}]})",
         "out of range"},
        {"misspelt field", R"({"accounts": [{"token": "a", "vip": 1}]})", "unknown field"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::optional<TemporaryFile> file;
        // A fresh path with no file behind it; the row without content uses it as it is.
        std::string path = TemporaryFile::NewPath().string();
        if (c.content) {
            // The optional keeps the file in being until the end of this round, so it still exists
            // when LoadAccounts opens it.
            path = file.emplace(*c.content).Path();
        }
        try {
            LoadAccounts(path);
            // Reached only if LoadAccounts did not throw. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
        }
    }
}

} // namespace
