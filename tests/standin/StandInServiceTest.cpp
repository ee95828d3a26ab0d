#include "standin/StandInService.h"

#include "TemporaryFile.h"
#include "WaitUntil.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace morvex::standin;
using morvex::testing::TemporaryFile;
using morvex::testing::WaitUntil;
using namespace std::chrono_literals;
using Json = nlohmann::json;
using Clock = std::chrono::steady_clock;

// Bounds waits that take milliseconds on an idle machine; generous for sanitizer builds.
constexpr auto kPatience = 10s;

// The update endpoint, whose answer carries the caller's address and a timeval.
const std::string kUpdate = "/api/dyndns/v2/update";
// The status endpoint, whose answer carries the VIP level and, where known, the expiry. Its path
// is a prefix of the update path, so the two must be matched in full.
const std::string kStatus = "/api/dyndns";

// A plain TCP connection, for bytes no HTTP client would send.
class RawConnection {
public:
    explicit RawConnection(std::uint16_t port) : m_fd(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (m_fd < 0 ||
            ::connect(m_fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
            throw std::runtime_error("cannot connect to the stand-in");
        }
    }
    ~RawConnection() { ::close(m_fd); }
    // The object owns its descriptor, and a copy would close it a second time.
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // Sends `bytes` and returns what comes back up to the end of the answer's header. The
    // sending side stays open: httplib does not answer a client that has already shut it.
    std::string Exchange(std::string_view bytes) {
        while (!bytes.empty()) {
            // Without MSG_NOSIGNAL, writing to a connection the server has closed would raise
            // SIGPIPE and end the whole test program. With it, send returns an error.
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0) {
                break; // the server may close early on junk; what it answered still counts
            }
            // send may take only part of the data, as with the 100,000-byte body. The rest goes
            // out in the next round.
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        std::string received;
        const auto deadline = Clock::now() + kPatience;
        // The blank line after the header ends the loop. So do the deadline and a closed
        // connection, and then the result may be short or empty.
        while (Clock::now() < deadline && received.find("\r\n\r\n") == std::string::npos) {
            pollfd readable{m_fd, POLLIN, 0};
            // Waits in steps of 100 ms, so that a silent server cannot hold the loop past its
            // deadline.
            if (::poll(&readable, 1, 100) <= 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t count = ::recv(m_fd, buffer, sizeof buffer, 0);
            // Zero means that the server has closed the connection, a negative count that it
            // failed. Either way, what came before is returned.
            if (count <= 0) {
                break;
            }
            received.append(buffer, static_cast<std::size_t>(count));
        }
        return received;
    }

private:
    int m_fd;
};

// Encoding matters for a token such as "p@ss word&=+": sent raw, its & would end the parameter and
// its + could be read as a space.
std::string Query(const std::string& path, std::string_view token, std::string_view hostname) {
    return path + "?token=" + httplib::detail::encode_query_param(std::string(token)) +
           "&hostname=" + httplib::detail::encode_query_param(std::string(hostname));
}

// The first account sets each optional field; the second has only a token and so shows the
// defaults. Several tests count on these values.
constexpr std::string_view kAccountsFile = R"({"accounts": [
    {"token": "limited-token", "hosts": ["home.example.org"], "vip_level": 3,
     "expired_datetime": "2030-01-31 00:00:00", "timeval": 120},
    {"token": "p@ss word&=+"}
]})";

// A running service with the demo account and two loaded ones, on two loopback addresses.
class StandInServiceTest : public ::testing::Test {
protected:
    // The accounts are fixed when the service is built; listening begins in SetUp.
    StandInServiceTest() : m_service(Accounts()) {}

    // Port 0 makes the system choose free ports, so that test runs do not collide. The list
    // returned holds the real numbers.
    void SetUp() override { m_endpoints = m_service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}}); }

    // Static because the constructor calls it to initialise m_service, before the fixture's
    // members exist.
    static std::vector<Account> Accounts() {
        // The file has to exist until LoadAccounts has read it, so it is a named object and not a
        // temporary.
        const TemporaryFile file(kAccountsFile);
        std::vector<Account> accounts = LoadAccounts(file.Path());
        accounts.push_back(DemoAccount());
        return accounts;
    }

    httplib::Client Client(std::size_t listener = 0) const {
        // at() throws for a listener number the fixture does not have.
        httplib::Client client(m_endpoints.at(listener).address, m_endpoints.at(listener).port);
        client.set_read_timeout(kPatience);
        client.set_url_encode(false); // paths are sent exactly as the tests write them
        return client;
    }

    // Each call uses a new client and so a new connection. Tests that need a header, another
    // timeout or a bound address take a Client and set it up themselves.
    httplib::Result Get(const std::string& path, std::size_t listener = 0) const {
        return Client(listener).Get(path);
    }

    // The status answered, or -1 when no answer came.
    int StatusOf(const std::string& path, std::size_t listener = 0) const {
        const auto result = Get(path, listener);
        // A failed request has no response to read, so the result is tested first.
        return result ? result->status : -1;
    }

    // The "address:port" form that the log records hold and that InjectFault takes as its target.
    std::string Listener(std::size_t listener) const {
        return m_endpoints.at(listener).address + ":" +
               std::to_string(m_endpoints.at(listener).port);
    }

    // Makes a real request, which adds a record to the log and would take a queued fault. Tests
    // call it before they inject anything.
    std::string NormalUpdateBody() const {
        const auto result = Get(Query(kUpdate, "demo-token", "a.example.org"));
        return result ? result->body : "";
    }

    StandInService m_service;
    // Filled by SetUp. It keeps its values after Stop, which the restart test relies on.
    std::vector<Endpoint> m_endpoints;
};

// ---- the two API endpoints ----

TEST_F(StandInServiceTest, UpdateAnswersWithCallerAddressAndTimeval) {
    struct Case {
        std::string token;
        std::string hostname;
        // 120 comes from the accounts file. The demo account and the one with only a token both
        // give 30.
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
        const Json body = Json::parse(result->body);
        EXPECT_EQ(body.at("code"), 0);
        EXPECT_TRUE(body.at("desc").is_string());
        EXPECT_EQ(body.at("ip"), "127.0.0.1");
        EXPECT_EQ(body.at("timeval"), c.timeval);
    }
}

TEST_F(StandInServiceTest, StatusReportsVipLevelAndExpiryOnlyWhenKnown) {
    const auto demo = Get(Query(kStatus, "demo-token", "any.example.net"), 1);
    ASSERT_TRUE(demo);
    EXPECT_EQ(demo->status, 200);
    const Json demoBody = Json::parse(demo->body);
    EXPECT_EQ(demoBody.at("code"), 0);
    EXPECT_EQ(demoBody.at("vip_level"), 0);
    // The field is left out when no expiry is known; it is not sent empty or as null.
    EXPECT_FALSE(demoBody.contains("expired_datetime"));

    const auto limited = Get(Query(kStatus, "limited-token", "home.example.org"), 1);
    ASSERT_TRUE(limited);
    const Json limitedBody = Json::parse(limited->body);
    EXPECT_EQ(limitedBody.at("code"), 0);
    EXPECT_EQ(limitedBody.at("vip_level"), 3);
    EXPECT_EQ(limitedBody.at("expired_datetime"), "2030-01-31 00:00:00");
}

// The cases are an unknown token, a host name the account does not list, a missing token, a
// missing host name, an empty token and no query at all. The service reports each through the JSON
// code, so a client that looks only at the HTTP status would take them for successes.
TEST_F(StandInServiceTest, BadParametersGiveParamErrorWithStatus200) {
    const std::string cases[] = {
        "?token=no-such-token&hostname=a.example.org",
        "?token=limited-token&hostname=other.example.org",
        "?hostname=a.example.org",
        "?token=demo-token",
        "?token=&hostname=a.example.org",
        "",
    };
    // Both endpoints must refuse the same queries in the same way.
    for (const std::string& path : {kUpdate, kStatus}) {
        for (const std::string& query : cases) {
            SCOPED_TRACE(path + query);
            const auto result = Get(path + query);
            ASSERT_TRUE(result);
            EXPECT_EQ(result->status, 200);
            const Json body = Json::parse(result->body);
            EXPECT_EQ(body.at("code"), -1);
            EXPECT_NE(body.at("desc").get<std::string>().find("param error"), std::string::npos);
            // A refusal must not carry an address that a client might take for a result.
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
    // The page shows the demo token for people to try, but must not give away tokens loaded from a
    // file.
    EXPECT_EQ(home->body.find("limited-token"), std::string::npos);

    // One path is a prefix of the update path and one extends it, so a match on only part of a
    // path would be caught.
    for (const std::string path : {"/nope", "/api/dyndns/v2", "/api/dyndns/v2/update/x"}) {
        SCOPED_TRACE(path);
        const auto result = Get(path);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 404);
    }
}

// ---- the dyndns2-style endpoints ----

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
    // Gives only the header's value. The user name varies between cases because the service looks
    // at the password, which carries the token.
    const auto basic = [](const std::string& user, const std::string& password) {
        return httplib::make_basic_authentication_header(user, password).second;
    };
    struct Case {
        std::string name;
        // No value means that the request goes out without the header, unlike a header with wrong
        // content.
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
        // Default headers stay with a client, so each case gets its own.
        auto client = Client();
        if (c.authorization) {
            client.set_default_headers({{"Authorization", *c.authorization}});
        }
        // Url encoding is off in this client, so commas and colons in the query arrive as written.
        const auto result = client.Get("/nic/update" + c.query);
        ASSERT_TRUE(result);
        // The protocol reports errors in the body, so even badauth comes with status 200.
        EXPECT_EQ(result->status, 200);
        EXPECT_EQ(result->get_header_value("Content-Type"), "text/plain");
        EXPECT_EQ(result->body, c.answer);
        // For several host names the record holds one result per line, in the order of the
        // request: good, nohost, notfqdn.
        EXPECT_EQ(m_service.Requests().back().answer, c.answer);
    }
}

// Sends the same secret once in the header and once in the query, then searches the whole listing
// for it, both plain and in base64.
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
    // Asking for the listing adds no record, so there are two. The check also guards the indexing
    // below.
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].at("path"), "/nic/update?hostname=home.example.org&myip=192.0.2.4");
    EXPECT_EQ(records[0].at("answer"), "good 192.0.2.4");
    EXPECT_EQ(records[1].at("path"), "/nic/update?hostname=home.example.org&password=***");
    EXPECT_EQ(records[1].at("answer"), "good 127.0.0.1");
    // Cuts off the scheme, so that the search would also find the encoded password on its own.
    const std::string encoded = credentials.substr(std::string("Basic ").size());
    for (const std::string& secret : {token, encoded}) {
        EXPECT_EQ(listed->body.find(secret), std::string::npos) << secret;
    }
}

// ---- faults ----

TEST_F(StandInServiceTest, FaultsShapeTheAnswer) {
    struct Case {
        std::string name;
        Fault fault;
        int status;
        // Gets the body received and the normal one. The checks that do not need the normal body
        // leave that parameter unnamed.
        std::function<void(const std::string& body, const std::string& normal)> check;
        // Left at zero for faults that have no delay, which makes the time check pass for them.
        std::chrono::milliseconds takesAtLeast{0};
    };
    // Status, delay and pieces faults must not alter the body itself.
    const auto isNormal = [](const std::string& body, const std::string& normal) {
        EXPECT_EQ(body, normal);
    };
    const Case cases[] = {
        {"status", {.kind = FaultKind::Status, .status = 503}, 503, isNormal},
        {"verbatim",
         {.kind = FaultKind::Verbatim, .status = 202, .body = R"({"code":7,"desc":"odd"})"},
         202,
         [](const std::string& body, const std::string&) {
             EXPECT_EQ(body, R"({"code":7,"desc":"odd"})");
         }},
        {"not json",
         {.kind = FaultKind::NotJson},
         200,
         [](const std::string& body, const std::string&) {
             EXPECT_FALSE(body.empty());
             EXPECT_FALSE(Json::accept(body));
         }},
        {"oversized",
         {.kind = FaultKind::Oversized, .size = 300'000},
         200,
         [](const std::string& body, const std::string&) {
             EXPECT_EQ(body.size(), 300'000u);
             // The oversized answer starts like a valid success, so a reader has to notice the
             // size and not the first bytes. With a size of 5 even this start is cut off.
             EXPECT_EQ(body.rfind(R"({"code":0,)", 0), 0u);
         }},
        {"oversized smaller than its start",
         {.kind = FaultKind::Oversized, .size = 5},
         200,
         [](const std::string& body, const std::string&) { EXPECT_EQ(body.size(), 5u); }},
        {"delay", {.kind = FaultKind::Delay, .delay = 250ms}, 200, isNormal, 250ms},
        {"pieces", {.kind = FaultKind::Pieces, .delay = 60ms, .pieces = 3}, 200, isNormal, 120ms},
    };
    // Must come before the first InjectFault, or this request would get the fault and every
    // comparison would be with the wrong text.
    const std::string normal = NormalUpdateBody();
    ASSERT_FALSE(normal.empty());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Valid for one request. The Get below uses it up, and the next case starts with an empty
        // queue.
        m_service.InjectFault(c.fault);
        // The steady clock does not jump when the system time is set, so the measured time can be
        // trusted.
        const auto start = Clock::now();
        const auto result = Get(Query(kUpdate, "demo-token", "a.example.org"));
        const auto took = Clock::now() - start;
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, c.status);
        c.check(result->body, normal);
        EXPECT_GE(took, c.takesAtLeast);
        // A faulted request is logged with the status that went out, for example 503 or 202.
        EXPECT_EQ(m_service.Requests().back().status, c.status);
    }
}

TEST_F(StandInServiceTest, PiecesArriveSeparately) {
    const std::string normal = NormalUpdateBody();
    // The delay lies between the pieces: four pieces have three gaps of 100 ms, which gives the
    // 300 ms checked below.
    m_service.InjectFault({.kind = FaultKind::Pieces, .delay = 100ms, .pieces = 4});
    std::vector<std::string> deliveries;
    const auto start = Clock::now();
    // The callback sees the body as it arrives, which result->body could not show. Returning true
    // asks for more.
    const auto result = Client().Get(Query(kUpdate, "demo-token", "a.example.org"),
                                     [&](const char* data, std::size_t size) {
                                         deliveries.emplace_back(data, size);
                                         return true;
                                     });
    const auto took = Clock::now() - start;
    ASSERT_TRUE(result);
    std::string joined;
    for (const std::string& piece : deliveries) {
        joined += piece;
    }
    EXPECT_EQ(joined, normal);
    // A busy machine may let two pieces meet in the client's buffer; it cannot merge them all.
    EXPECT_GE(deliveries.size(), 2u);
    EXPECT_GE(took, 300ms);
}

TEST_F(StandInServiceTest, CutShortAnswersSendHalfTheBodyAndAreLoggedUnanswered) {
    struct Case {
        std::string name;
        FaultKind kind;
        // For the closed connection this is only an upper bound. For the hang it decides how long
        // the case takes, hence 1 s and not kPatience.
        std::chrono::milliseconds clientWaits; // for the rest of the body
    };
    const Case cases[] = {
        {"close mid body", FaultKind::CloseMidBody, kPatience},
        {"part then hang", FaultKind::PartThenHang, 1s}, // the hang lasts until Stop
    };
    const std::string normal = NormalUpdateBody();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_service.InjectFault({.kind = c.kind});
        auto client = Client();
        client.set_read_timeout(c.clientWaits);
        std::string received;
        const auto result = client.Get(Query(kUpdate, "demo-token", "a.example.org"),
                                       [&](const char* data, std::size_t size) {
                                           received.append(data, size);
                                           return true;
                                       });
        EXPECT_FALSE(result);
        // Exactly the first half must arrive, rounded down for an odd length. Less would mean that
        // the part was never sent before the break.
        EXPECT_EQ(received, normal.substr(0, normal.size() / 2));
        ASSERT_FALSE(m_service.Requests().empty());
        // A request that was cut short keeps status 0, although a status line had already gone
        // out.
        EXPECT_EQ(m_service.Requests().back().status, 0);

        // The hanging request is still held by the service here, and a new one must be served
        // beside it.
        const auto next = Get(Query(kUpdate, "demo-token", "a.example.org"));
        ASSERT_TRUE(next) << httplib::to_string(next.error());
        EXPECT_EQ(next->status, 200);
    }
}

TEST_F(StandInServiceTest, FaultTargetsOnlyItsListener) {
    // The third argument limits the fault to one listener, given as "address:port". Without it any
    // listener's request takes the fault.
    m_service.InjectFault({.kind = FaultKind::Status, .status = 503}, 1, Listener(1));
    const std::string path = Query(kStatus, "demo-token", "a.example.org");
    // This request passes the fault by and must leave its count of 1 for the next line.
    EXPECT_EQ(StatusOf(path, 0), 200);
    EXPECT_EQ(StatusOf(path, 1), 503);
    EXPECT_EQ(StatusOf(path, 1), 200);
}

TEST_F(StandInServiceTest, FaultsServeTheirCountInOrderThenStop) {
    // The first fault covers two requests, and the second waits behind it for one. The requests
    // below alternate between the endpoints to show that both draw on the same queue.
    m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 2);
    m_service.InjectFault({.kind = FaultKind::Status, .status = 502});
    EXPECT_EQ(StatusOf("/"), 200); // the home page takes no fault
    std::vector<int> statuses;
    for (const std::string& path : {kUpdate, kStatus, kUpdate, kStatus}) {
        statuses.push_back(StatusOf(Query(path, "demo-token", "a.example.org")));
    }
    EXPECT_EQ(statuses, (std::vector<int>{500, 500, 502, 200}));

    m_service.InjectFault({.kind = FaultKind::Status, .status = 500}, 5);
    // Drops all five, including those that no request has reached.
    m_service.ClearFaults();
    EXPECT_EQ(StatusOf(Query(kUpdate, "demo-token", "a.example.org")), 200);
}

TEST_F(StandInServiceTest, RejectsFaultsItCannotServe) {
    struct Case {
        std::string name;
        Fault fault;
        int count;
    };
    // The first case has a default fault and fails on its count alone; the others have a valid
    // count and one bad field each.
    const Case cases[] = {
        {"no requests", {}, 0},
        {"status out of range", {.kind = FaultKind::Verbatim, .status = 42}, 1},
        {"zero pieces", {.kind = FaultKind::Pieces, .pieces = 0}, 1},
        {"negative delay", {.kind = FaultKind::Delay, .delay = -1ms}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_THROW(m_service.InjectFault(c.fault, c.count), std::invalid_argument);
    }
    // Shows that none of the refused faults was queued before the exception.
    EXPECT_EQ(StatusOf(Query(kUpdate, "demo-token", "a.example.org")), 200);
}

TEST(StandInServiceStopTest, StopReleasesHangingAnswersPromptly) {
    for (const FaultKind kind : {FaultKind::Hang, FaultKind::PartThenHang}) {
        SCOPED_TRACE(kind == FaultKind::Hang ? "hang" : "part then hang");
        StandInService service;
        const auto endpoints = service.Start({{"127.0.0.1", 0}});
        service.InjectFault({.kind = kind});
        // Get blocks until Stop, so it needs a thread of its own. The port is copied into the
        // lambda; the loop's variables are not touched from that thread.
        auto reply = std::async(std::launch::async, [port = endpoints[0].port] {
            httplib::Client client("127.0.0.1", port);
            client.set_read_timeout(30s);
            return client.Get(Query(kUpdate, "demo-token", "a.example.org")).error();
        });
        // A record exists as soon as the request has arrived. Waiting for it makes sure that Stop
        // has something to release.
        ASSERT_TRUE(WaitUntil([&] { return !service.Requests().empty(); }, kPatience));
        EXPECT_EQ(reply.wait_for(200ms), std::future_status::timeout);
        // An idle kept-alive connection must not hold Stop up either.
        httplib::Client idle("127.0.0.1", endpoints[0].port);
        idle.set_keep_alive(true);
        // The answer is complete, but the connection stays open, with a server thread possibly
        // waiting on it for the next request.
        ASSERT_TRUE(idle.Get("/"));

        const auto start = Clock::now();
        service.Stop();
        // Far below the client's 30 s, the 60 s cap on any hang and httplib's default keep-alive.
        EXPECT_LT(Clock::now() - start, 4s);
        // Checked for readiness first, so that a client still stuck shows up as a failure.
        ASSERT_EQ(reply.wait_for(kPatience), std::future_status::ready);
        // Being released by Stop does not count as an answer, so the status stays 0. The log can
        // still be read after Stop.
        EXPECT_EQ(service.Requests().at(0).status, 0);
    }
}

// ---- the request log ----

TEST_F(StandInServiceTest, LogRecordsEveryRequestWithoutTokens) {
    const auto wallBefore = std::chrono::system_clock::now();
    const auto before = Clock::now();
    Get(Query(kUpdate, "demo-token", "a.example.org"), 0);
    // Sends the name token with its first letter percent-encoded. Masking must compare decoded
    // names, yet leave the rest of the path as sent.
    Get("/api/dyndns?hostname=b.example.org&%74oken=demo-token", 1);
    Get("/nope?token=demo-token", 0);
    const auto after = Clock::now();

    const std::vector<RequestRecord> records = m_service.Requests();
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].path, "/api/dyndns/v2/update?token=***&hostname=a.example.org");
    EXPECT_EQ(records[0].listener, Listener(0));
    EXPECT_EQ(records[0].status, 200);
    EXPECT_EQ(records[1].path, "/api/dyndns?hostname=b.example.org&%74oken=***");
    EXPECT_EQ(records[1].listener, Listener(1));
    EXPECT_EQ(records[2].path, "/nope?token=***");
    // Unknown paths are logged and masked too.
    EXPECT_EQ(records[2].status, 404);
    for (const RequestRecord& record : records) {
        EXPECT_EQ(record.path.find("demo-token"), std::string::npos) << record.path;
        // Service and test run in one process and read the same steady clock, so the times can be
        // compared directly.
        EXPECT_GE(record.received, before);
        EXPECT_LE(record.received, after);
        EXPECT_GE(record.receivedWall, wallBefore - 1s); // the wall clock may be stepped
    }
    EXPECT_LE(records[0].received, records[1].received);

    m_service.ClearRequests();
    EXPECT_TRUE(m_service.Requests().empty());
}

TEST_F(StandInServiceTest, ObserverSeesEachFinishedRecordOnce) {
    std::mutex mutex;
    std::vector<RequestRecord> seen;
    // Called from the service's threads while this thread reads the list, so both sides take the
    // mutex.
    m_service.SetRequestObserver([&](const RequestRecord& record) {
        const std::lock_guard lock(mutex);
        seen.push_back(record);
    });
    m_service.InjectFault({.kind = FaultKind::Status, .status = 503});
    Get(Query(kUpdate, "demo-token", "a.example.org"));
    Get("/nope");
    Get("/standin/requests"); // control requests have no record
    // The call to the observer may come after the client has received its answer. Checking at once
    // could find the list too short.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::lock_guard lock(mutex);
            // Accepts more than two, so that a record reported twice is caught by the exact check
            // and does not time out here.
            return seen.size() >= 2;
        },
        kPatience));
    // Takes the observer off before the variables it refers to are destroyed. The lock is taken
    // only afterwards.
    m_service.SetRequestObserver(nullptr);
    const std::lock_guard lock(mutex);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].status, 503);
    EXPECT_EQ(seen[1].status, 404);
}

// ---- control endpoints ----

TEST_F(StandInServiceTest, ControlEndpointsInjectListAndClear) {
    auto control = Client(0);
    const auto injected =
        control.Get("/standin/fault?kind=status&status=502&count=2&listener=" + Listener(0));
    ASSERT_TRUE(injected);
    EXPECT_EQ(injected->status, 200);
    EXPECT_EQ(injected->body, "ok");

    const std::string path = Query(kUpdate, "demo-token", "a.example.org");
    // The order names listener 0, so this request is normal and leaves both 502s in place.
    EXPECT_EQ(StatusOf(path, 1), 200);
    EXPECT_EQ(StatusOf(path, 0), 502);
    EXPECT_EQ(StatusOf(path, 0), 502);
    EXPECT_EQ(StatusOf(path, 0), 200);

    // Without a listener in the order, a fault sent through one listener also applies to the
    // other, as the next request shows.
    ASSERT_EQ(StatusOf("/standin/fault?kind=oversized&size=1000"), 200);
    const auto oversized = Get(path, 1);
    ASSERT_TRUE(oversized);
    EXPECT_EQ(oversized->body.size(), 1000u);

    const auto listed = control.Get("/standin/requests");
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->status, 200);
    const Json records = Json::parse(listed->body);
    // None of the control requests is in the list, only the five API requests.
    ASSERT_EQ(records.size(), 5u);
    // Index 1 is the first 502, since the normal request to listener 1 came before it.
    EXPECT_EQ(records[1].at("listener"), Listener(0));
    EXPECT_EQ(records[1].at("path"), "/api/dyndns/v2/update?token=***&hostname=a.example.org");
    EXPECT_EQ(records[1].at("status"), 502);
    // UTC with three digits of milliseconds, such as 2030-01-31T00:00:00.000Z.
    const std::regex isoTime(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)");
    EXPECT_TRUE(std::regex_match(records[1].at("received").get<std::string>(), isoTime));

    // Leaves a fault waiting on purpose, so that the clear has both records and a fault to remove.
    ASSERT_EQ(StatusOf("/standin/fault?kind=status&status=500"), 200);
    const auto cleared = control.Get("/standin/clear");
    ASSERT_TRUE(cleared);
    EXPECT_EQ(cleared->body, "ok");
    const auto empty = control.Get("/standin/requests");
    ASSERT_TRUE(empty);
    // An empty log is an empty array, not null or an empty body.
    EXPECT_EQ(empty->body, "[]");
    EXPECT_EQ(StatusOf(path, 0), 200);
}

TEST_F(StandInServiceTest, LogTellsWhichFaultEachRequestGot) {
    // Each order and the fault it reads back as; hangs are left out, as they answer only at Stop
    // and carry no parameters.
    struct Case {
        // The query text of the order, already percent-encoded where needed: %7B%7D reads back as
        // {}.
        std::string order;
        // The comparison is exact, so parameters the order does not use must be absent, while a
        // delay of 0 given for pieces must be there.
        Json fault;
    };
    const Case cases[] = {
        {"kind=status&status=503", {{"kind", "status"}, {"status", 503}}},
        {"kind=delay&delay_ms=20", {{"kind", "delay"}, {"delay_ms", 20}}},
        {"kind=pieces&pieces=2&delay_ms=0", {{"kind", "pieces"}, {"pieces", 2}, {"delay_ms", 0}}},
        {"kind=not-json", {{"kind", "not-json"}}},
        {"kind=verbatim&status=201&body=%7B%7D",
         {{"kind", "verbatim"}, {"status", 201}, {"body", "{}"}}},
        {"kind=oversized&size=3000", {{"kind", "oversized"}, {"size", 3000}}},
        {"kind=close-mid-body", {{"kind", "close-mid-body"}}},
    };
    auto control = Client(0);
    const std::string path = Query(kUpdate, "demo-token", "a.example.org");
    for (const Case& c : cases) {
        ASSERT_EQ(StatusOf("/standin/fault?" + c.order), 200) << c.order;
        // Takes the fault just ordered, so record i belongs to case i. The result is ignored, as
        // the last case ends in a broken connection.
        Get(path);
    }
    Get(path); // no fault left
    const auto listed = control.Get("/standin/requests");
    ASSERT_TRUE(listed);
    const Json records = Json::parse(listed->body);
    ASSERT_EQ(records.size(), std::size(cases) + 1);
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(records[i].at("fault"), cases[i].fault) << cases[i].order;
    }
    // The record of an undisturbed request still has the field, with null as its value.
    EXPECT_TRUE(records.back().at("fault").is_null());
}

// Covers no kind, an unknown kind, a missing, non-numeric, out-of-range and repeated status, zero
// pieces, a negative delay, a zero count and an unknown parameter.
TEST_F(StandInServiceTest, ControlRejectsBadFaultOrders) {
    const std::string cases[] = {
        "",
        "?kind=bogus",
        "?kind=status",
        "?kind=status&status=abc",
        "?kind=status&status=999",
        "?kind=status&status=500&status=501",
        "?kind=pieces&pieces=0",
        "?kind=delay&delay_ms=-5",
        "?kind=hang&count=0",
        "?kind=hang&colour=red",
    };
    auto control = Client(0);
    for (const std::string& query : cases) {
        SCOPED_TRACE(query);
        const auto result = control.Get("/standin/fault" + query);
        ASSERT_TRUE(result);
        EXPECT_EQ(result->status, 400);
        // The body must say something, so that whoever sent the order can see why it was refused.
        EXPECT_FALSE(result->body.empty());
    }
    // If one of the hang orders had been queued after all, this request would time out and give
    // -1.
    EXPECT_EQ(StatusOf(Query(kUpdate, "demo-token", "a.example.org")), 200);
}

// ---- robustness and lifetime ----

TEST_F(StandInServiceTest, SurvivesMalformedRequests) {
    struct Case {
        std::string name;
        std::string bytes;
        std::string statusLine;
    };
    const Case cases[] = {
        {"junk", std::string("\x16\x03\x01\x00\xff junk\r\n\r\n", 14), "HTTP/1.1 400"},
        {"blank line", "\r\n\r\n", "HTTP/1.1 400"},
        {"unknown method", "BREW /pot HTTP/1.1\r\n\r\n", "HTTP/1.1 400"},
        {"long target", "GET /" + std::string(20'000, 'a') + " HTTP/1.1\r\n\r\n", "HTTP/1.1 414"},
        {"long header", "GET / HTTP/1.1\r\nX: " + std::string(20'000, 'b') + "\r\n\r\n",
         "HTTP/1.1 400"},
        {"large body",
         "POST /api/dyndns HTTP/1.1\r\nContent-Length: 100000\r\n\r\n" + std::string(100'000, 'c'),
         "HTTP/1.1 413"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new connection for each case, because the server may close one after a bad request.
        RawConnection connection(m_endpoints[0].port);
        const std::string answer = connection.Exchange(c.bytes);
        EXPECT_EQ(answer.substr(0, c.statusLine.size()), c.statusLine);
    }
    const auto normal = Get(Query(kUpdate, "demo-token", "a.example.org"));
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->status, 200);
    const std::vector<RequestRecord> records = m_service.Requests();
    // Six malformed requests and the normal one make at least seven records, so the refused ones
    // must be in the log too.
    ASSERT_GT(records.size(), std::size(cases));
    EXPECT_EQ(records.back().status, 200);
}

TEST_F(StandInServiceTest, RestartsOnTheSamePorts) {
    EXPECT_THROW(m_service.Start({{"127.0.0.1", 0}}), std::logic_error);
    // A copy taken while the service runs, with the ports the system chose.
    const std::vector<Endpoint> endpoints = m_endpoints;
    m_service.Stop();
    m_service.Stop(); // idempotent
    // With nothing listening the connection is refused, and the result holds an error instead of a
    // response.
    EXPECT_FALSE(Get(Query(kUpdate, "demo-token", "a.example.org")));

    // Asks for definite ports this time, so this also shows that Stop has released them.
    const std::vector<Endpoint> again = m_service.Start(endpoints);
    ASSERT_EQ(again.size(), 2u);
    EXPECT_EQ(again[1].port, endpoints[1].port);
    const auto result = Get(Query(kUpdate, "demo-token", "a.example.org"), 1);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->status, 200);
}

TEST_F(StandInServiceTest, StartNamesTheEndpointItCannotBind) {
    StandInService other;
    try {
        // The free address comes first, so the error arises after one endpoint is already bound,
        // and the message has to pick out the second.
        other.Start({{"127.0.0.3", 0}, {"127.0.0.1", m_endpoints[0].port}});
        FAIL() << "bound a port already in use";
    } catch (const std::runtime_error& error) {
        EXPECT_NE(std::string(error.what()).find(Listener(0)), std::string::npos) << error.what();
    }
}

// ---- accounts files ----

TEST(LoadAccountsTest, ReadsFieldsAndDefaults) {
    const TemporaryFile file(kAccountsFile);
    const std::vector<Account> accounts = LoadAccounts(file.Path());
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0].token, "limited-token");
    EXPECT_EQ(accounts[0].hosts, std::vector<std::string>{"home.example.org"});
    EXPECT_EQ(accounts[0].vipLevel, 3);
    EXPECT_EQ(accounts[0].expiredDatetime, "2030-01-31 00:00:00");
    EXPECT_EQ(accounts[0].timeval, 120);
    // Compared with a default Account and not with fixed numbers, so the test holds when a default
    // changes.
    const Account defaults;
    EXPECT_TRUE(accounts[1].hosts.empty());
    EXPECT_EQ(accounts[1].vipLevel, defaults.vipLevel);
    // An account without a hosts list has an empty one, and such accounts accept any host name in
    // the tests above.
    EXPECT_TRUE(accounts[1].expiredDatetime.empty());
    EXPECT_EQ(accounts[1].timeval, defaults.timeval);
}

TEST(LoadAccountsTest, RejectsBadFilesNamingFileAndFault) {
    struct Case {
        std::string name;
        std::optional<std::string> content; // nothing: no such file
        // Part of the expected message. Positions count from 0, so accounts[1] is the second
        // account.
        std::string complaint;
    };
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
        // Kept outside the if, so that the file lasts until LoadAccounts has run. It stays empty
        // for the case with no file.
        std::optional<TemporaryFile> file;
        // A fresh path where nothing has been written. The missing-file case uses it as it is; the
        // others replace it.
        std::string path = TemporaryFile::NewPath().string();
        if (c.content) {
            path = file.emplace(*c.content).Path();
        }
        try {
            LoadAccounts(path);
            // Unlike FAIL, this does not leave the test, so the remaining cases still run.
            ADD_FAILURE() << "accepted";
        } catch (const std::runtime_error& error) {
            const std::string message = error.what();
            // The user needs to know which file is at fault as well as what is wrong in it, so
            // both parts are checked.
            EXPECT_NE(message.find(path), std::string::npos) << message;
            EXPECT_NE(message.find(c.complaint), std::string::npos) << message;
        }
    }
}

} // namespace
