#include "RecordingDisplay.h"
#include "ScopedTimeZone.h"
#include "TwoHostFixture.h"
#include "service/ControlIds.h"
#include "service/MarkupTexts.h"
#include "service/ServiceClient.h"
#include "service/ServicePaths.h"

#include <gtest/gtest.h>

namespace morvex::testing {
namespace {

using standin::Fault;
using standin::FaultKind;

constexpr std::time_t kNow = 1'894'636'800 - 86'400; // 2030-01-14 00:00:00 in UTC+8
// The local time of kNow as it stands before each status text, with two spaces after it. It holds
// only under the time zone the fixture sets.
const std::string kAt = "2030-01-14 00:00:00  ";

TEST(PercentEncode, EncodesEveryByteButTheUnreserved) {
    using namespace std::string_literals;
    const std::pair<std::string, std::string> cases[] = {
        {"", ""},
        {"AZaz09-._~", "AZaz09-._~"},
        {"a b+c&d=e/f?g#h%", "a%20b%2Bc%26d%3De%2Ff%3Fg%23h%25"},
        {"é同", "%C3%A9%E5%90%8C"},
        {"\xFF\x00\x7F"s, "%FF%00%7F"},
    };
    for (const auto& [raw, encoded] : cases) {
        EXPECT_EQ(PercentEncode(raw), encoded) << raw;
    }
    EXPECT_EQ(UpdatePath("t k", "h.example"),
              "/api/dyndns/v2/update?token=t%20k&hostname=h.example");
    EXPECT_EQ(StatusPath("t&k", "h"), "/api/dyndns?token=t%26k&hostname=h");
}

// The member order matters: the client is built from the display, so the display must be declared
// first and outlive it. In POSIX notation "CST-8" means eight hours ahead of UTC, as the sign
// counts westward.
class ServiceCallsTest : public TwoHostFixture {
protected:
    void SetUp() override {
        TwoHostFixture::SetUp();
        UseLiveHosts();
    }

    const ScopedTimeZone m_zone{"CST-8"};
    RecordingDisplay m_display;
    ServiceClient m_client{m_display, [] { return kNow; }};
};

TEST_F(ServiceCallsTest, UpdateShowsTheCallersAddressAndTakesTheInterval) {
    int interval = 30;
    EXPECT_TRUE(m_client.UpdateDynDNS(kTestToken, kTestHost, interval));
    EXPECT_EQ(interval, 60);
    EXPECT_EQ(m_display.Changes(),
              (std::vector<DisplayChange>{{IDC_PUBLIC_IP, PublicIpMarkup("127.0.0.1"), "127.0.0.1"},
                                          {IDC_STATUS, kAt + "同步成功"}}));
    const auto requests = m_service.Requests();
    ASSERT_EQ(requests.size(), 1U);
    EXPECT_EQ(requests[0].path, "/api/dyndns/v2/update?token=***&hostname=home.example.net");
}

// The return value tells whether a usable HTTP answer came, not whether the update succeeded: a
// refusal or a broken body still returns true, a 502 returns false. In all these cases the
// interval and the IP box stay as they were.
TEST_F(ServiceCallsTest, UpdateOutcomesOnTheStatusLine) {
    struct Case {
        const char* name;
        std::string token;
        std::optional<Fault> fault;
        bool ok;
        std::string status;
    };
    const Case cases[] = {
        {"wrong token", "nope", std::nullopt, true, "同步失败: 请检查TOKEN、域名是否输入正确"},
        {"refusal", kTestToken,
         Fault{.kind = FaultKind::Verbatim, .body = R"({"code":-2,"desc":"余额不足"})"}, true,
         "同步失败: 余额不足"},
        {"not JSON", kTestToken, Fault{.kind = FaultKind::NotJson}, true, "json decode failed"},
        {"server error", kTestToken, Fault{.kind = FaultKind::Status, .status = 502}, false,
         "同步失败: http response error 502"},
    };
    for (const auto& c : cases) {
        m_display.Clear();
        if (c.fault) {
            m_service.InjectFault(*c.fault);
        }
        int interval = 45;
        EXPECT_EQ(m_client.UpdateDynDNS(c.token, kTestHost, interval), c.ok) << c.name;
        EXPECT_EQ(interval, 45) << c.name;
        EXPECT_EQ(m_display.Changes(), (std::vector<DisplayChange>{{IDC_STATUS, kAt + c.status}}))
            << c.name;
    }
}

TEST_F(ServiceCallsTest, NeitherHostReachable) {
    // Replaces the live hosts chosen in SetUp, for this test only.
    UseHosts(Refusing(0), Refusing(1));
    int interval = 45;
    EXPECT_FALSE(m_client.UpdateDynDNS(kTestToken, kTestHost, interval));
    EXPECT_FALSE(m_client.QueryAccount(kTestToken, kTestHost));
    EXPECT_EQ(interval, 45);
    EXPECT_EQ(
        m_display.Changes(),
        (std::vector<DisplayChange>{{IDC_STATUS, kAt + "同步失败: Couldn't connect to server"},
                                    {IDC_STATUS, kAt + "请求失败: Couldn't connect to server"}}));
}

// Unlike UpdateDynDNS, QueryAccount returns false for a refusal. Success writes the level and
// expiry and no status line; a refusal writes only the status line. The expiry is one day after
// kNow and so still shown as running.
TEST_F(ServiceCallsTest, QueryShowsLevelAndExpiryOrTheRefusal) {
    EXPECT_TRUE(m_client.QueryAccount(kTestToken, kTestHost));
    EXPECT_FALSE(m_client.QueryAccount(kTestToken, "other.example.net"));
    EXPECT_EQ(
        m_display.Changes(),
        (std::vector<DisplayChange>{
            {IDC_LEVEL, u"<TextBlock> <Run Foreground='Green'>服务级别：VIP2</Run> </TextBlock>"},
            {IDC_EXPIRY,
             u"<TextBlock> <Run Foreground='Green' Text='到期日期：2030-01-15' /> </TextBlock>"},
            {IDC_STATUS, kAt + "请求失败: 请检查TOKEN、域名是否输入正确"}}));
}

} // namespace
} // namespace morvex::testing
