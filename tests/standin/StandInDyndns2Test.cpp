// The dyndns2-style endpoints, which serve other clients for comparison.
#include "StandInFixture.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <httplib.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace morvex::standin;
using namespace morvex::testing;
using namespace std::chrono_literals;
using Json = nlohmann::json;

TEST_F(StandInServiceTest, CheckIpPageNamesTheCallersAddress) {
    for (const std::string caller : {"127.0.0.1", "127.0.0.3"}) {
        SCOPED_TRACE(caller);
        auto client = Client(1);
        client.set_interface(caller); // httplib binds the client to this address
        const auto result = client.Get("/checkip");
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->body, "<html><head><title>Current IP Check</title></head><body>Current "
                                "IP Address: " +
                                    caller + "</body></html>");
    }
    EXPECT_EQ(m_service.Requests().back().path, "/checkip");
}

TEST_F(StandInServiceTest, NicUpdateAnswersTheDyndns2Way) {
    // The helper returns the header's name and value, and second is the value: "Basic " and the
    // base64 text. The lower-case case cuts those first 6 characters off to put its own prefix
    // there.
    const auto basic = [](const std::string& user, const std::string& password) {
        return httplib::make_basic_authentication_header(user, password).second;
    };
    struct Case {
        std::string name;
        // Without a value no Authorization header is sent at all.
        std::optional<std::string> authorization;
        std::string query;
        std::string answer;
    };
    // In order: each case sees the addresses the earlier ones left.
    const Case cases[] = {
        {"first time", basic("anyone", "demo-token"), "?hostname=a.example.org&myip=192.0.2.1",
         "good 192.0.2.1"},
        {"same again", basic("", "demo-token"), "?hostname=a.example.org&myip=192.0.2.1",
         "nochg 192.0.2.1"},
        {"host names ignore case", basic("x", "demo-token"),
         "?hostname=A.Example.ORG&myip=192.0.2.1", "nochg 192.0.2.1"},
        {"changed", basic("x", "demo-token"), "?hostname=a.example.org&myip=192.0.2.7",
         "good 192.0.2.7"},
        {"no myip: the caller's", basic("x", "demo-token"), "?hostname=a.example.org",
         "good 127.0.0.1"},
        {"myip not an address", basic("x", "demo-token"), "?hostname=a.example.org&myip=bogus",
         "nochg 127.0.0.1"},
        {"IPv6", basic("x", "demo-token"), "?hostname=a.example.org&myip=2001:db8::1",
         "good 2001:db8::1"},
        {"each account its own", basic("x", "p@ss word&=+"),
         "?hostname=a.example.org&myip=2001:db8::1", "good 2001:db8::1"},
        {"one line per host name", basic("x", "limited-token"),
         "?hostname=home.example.org,other.example.org,nodot&myip=192.0.2.9",
         "good 192.0.2.9\nnohost\nnotfqdn"},
        {"lower-case scheme", "basic " + basic("x", "demo-token").substr(6),
         "?hostname=b.example.org", "good 127.0.0.1"},
        {"no host name", basic("x", "demo-token"), "?myip=192.0.2.1", "notfqdn"},
        {"empty host name", basic("x", "demo-token"), "?hostname=&myip=192.0.2.1", "notfqdn"},
        {"no credentials", std::nullopt, "?hostname=a.example.org&myip=192.0.2.1", "badauth"},
        {"unknown token", basic("x", "no-such-token"), "?hostname=a.example.org", "badauth"},
        {"the token as user name", basic("demo-token", "x"), "?hostname=a.example.org", "badauth"},
        {"no colon", "Basic ZGVtby10b2tlbg==", "?hostname=a.example.org", "badauth"},
        {"not base64", "Basic !!!!", "?hostname=a.example.org", "badauth"},
        {"other scheme", "Bearer demo-token", "?hostname=a.example.org", "badauth"},
        {"credentials checked first", std::nullopt, "", "badauth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new client for each case keeps one case's header from reaching the next, which matters
        // for the cases that send none.
        auto client = Client();
        if (c.authorization) {
            client.set_default_headers({{"Authorization", *c.authorization}});
        }
        const auto result = client.Get("/nic/update" + c.query);
        ASSERT_TRUE(result);
        // Refusals such as badauth and nohost come with status 200 too; only the text tells
        // success from failure.
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain");
        EXPECT_EQ(result->body, c.answer);
        // The log keeps the same text as the body, line breaks included, as the case with three
        // host names shows.
        EXPECT_EQ(m_service.Requests().back().answer, c.answer);
    }
}

TEST_F(StandInServiceTest, NicUpdateLogHoldsNoPassword) {
    const std::string token = "limited-token";
    const auto [header, credentials] = httplib::make_basic_authentication_header("me", token);
    auto client = Client();
    client.set_basic_auth("me", token.c_str());
    ASSERT_TRUE(client.Get("/nic/update?hostname=home.example.org&myip=192.0.2.4"));
    // Some clients can be told to put the password in the query instead.
    ASSERT_TRUE(client.Get("/nic/update?hostname=home.example.org&password=" + token));

    const auto listed = client.Get("/standin/requests");
    ASSERT_TRUE(listed);
    const Json records = Json::parse(listed->body);
    // The request for the listing is not itself in the list, so just the two updates count. The
    // size must hold before records[1] is read.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("path"), "/nic/update?hostname=home.example.org&myip=192.0.2.4");
    EXPECT_EQ(records[0].at("answer"), "good 192.0.2.4");
    EXPECT_EQ(records[1].at("path"), "/nic/update?hostname=home.example.org&password=***");
    EXPECT_EQ(records[1].at("answer"), "good 127.0.0.1");
    // What is left after the prefix is the base64 text, which a log that copied the header would
    // contain.
    const std::string encoded = credentials.substr(std::string("Basic ").size());
    for (const std::string& secret : {token, encoded}) {
        EXPECT_EQ(listed->body.find(secret), std::string::npos) << secret;
    }
}

} // namespace
