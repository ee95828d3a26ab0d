// The two API endpoints: answers by account and parameters, and the home page.
#include "StandInFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;
using Json = nlohmann::json;

// The interval belongs to the account, not to the service: the same request gives 30 for one token
// and 120 for another. The last token holds characters that separate query parameters, so it
// matches only if it is encoded and decoded correctly.
TEST_F(StandInServiceTest, UpdateAnswersWithCallerAddressAndTimeval) {
    struct Case {
        std::string token;
        std::string hostname;
        int timeval;
    };
    const Case cases[] = {
        {"demo-token", "any.example.net", 30},
        {"limited-token", "home.example.org", 120},
        {"limited-token", "HOME.Example.ORG", 120}, // host names ignore case
        {"p@ss word&=+", "x.example.com", 30},      // percent-encoded in the query
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.token + " " + c.hostname);
        const auto result = Get(Query(kUpdate, c.token, c.hostname));
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        // Throws on anything that is not JSON, which also fails the test.
        const Json body = Json::parse(result->body);
        EXPECT_EQ(body.at("code"), 0);
        EXPECT_TRUE(body.at("desc").is_string());
        EXPECT_EQ(body.at("ip"), "127.0.0.1");
        EXPECT_EQ(body.at("timeval"), c.timeval);
    }
}

// Both requests go to listener 1, which shows that the second listener knows the same accounts,
// including those from the accounts file.
TEST_F(StandInServiceTest, StatusReportsVipLevelAndExpiryOnlyWhenKnown) {
    const auto demo = Get(Query(kStatus, "demo-token", "any.example.net"), 1);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->status, 200);
    const Json demoBody = Json::parse(demo->body);
    EXPECT_EQ(demoBody.at("code"), 0);
    EXPECT_EQ(demoBody.at("vip_level"), 0);
    // An unknown expiry is left out of the reply altogether, not sent as null or as an empty text.
    EXPECT_FALSE(demoBody.contains("expired_datetime"));

    const auto limited = Get(Query(kStatus, "limited-token", "home.example.org"), 1);
    ASSERT_TRUE(limited);
    const Json limitedBody = Json::parse(limited->body);
    EXPECT_EQ(limitedBody.at("code"), 0);
    EXPECT_EQ(limitedBody.at("vip_level"), 3);
    EXPECT_EQ(limitedBody.at("expired_datetime"), "2030-01-31 00:00:00");
}

// Covers an unknown token, a host the account does not list, either parameter absent, an empty
// token and no query at all. All look alike to the caller: HTTP succeeds, and only the code of -1
// in the body tells the refusal.
TEST_F(StandInServiceTest, BadParametersGiveParamErrorWithStatus200) {
    const std::string cases[] = {
        "?token=no-such-token&hostname=a.example.org",
        "?token=limited-token&hostname=other.example.org",
        "?hostname=a.example.org",
        "?token=demo-token",
        "?token=&hostname=a.example.org",
        "",
    };
    for (const std::string& path : {kUpdate, kStatus}) {
        for (const std::string& query : cases) {
            SCOPED_TRACE(path + query);
            const auto result = Get(path + query);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 200);
            const Json body = Json::parse(result->body);
            EXPECT_EQ(body.at("code"), -1);
            EXPECT_NE(body.at("desc").get<std::string>().find("param error"), std::string::npos);
            // A refused caller is not told its address, so the presence of "ip" marks a successful
            // update.
            EXPECT_FALSE(body.contains("ip"));
        }
    }
}

TEST_F(StandInServiceTest, ServesHomePageAndNothingElse) {
    const auto home = Get("/");
    ASSERT_TRUE(home);
    EXPECT_EQ(home->status, 200);
    EXPECT_NE(home->get_header_value("Content-Type").find("text/html"), std::string::npos);
    EXPECT_NE(home->body.find("morvex stand-in service"), std::string::npos);
    EXPECT_NE(home->body.find("demo-token"), std::string::npos);
    // The page may name the demo token, but a token that comes from the accounts file must not
    // appear on it.
    EXPECT_EQ(home->body.find("limited-token"), std::string::npos);

    // Two of these are a shortened and a lengthened form of the update path, so the endpoints must
    // match whole paths and not prefixes. The loop variable is a std::string by value because the
    // list holds character pointers.
    for (const std::string path : {"/nope", "/api/dyndns/v2", "/api/dyndns/v2/update/x"}) {
        SCOPED_TRACE(path);
        const auto result = Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
    }
}

} // namespace
