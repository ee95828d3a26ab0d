#include "TwoHostFixture.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace morvex::testing {

std::uint16_t UnusedPort(const std::string& address) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    inet_pton(AF_INET, address.c_str(), &bound.sin_addr);
    socklen_t length = sizeof bound;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
        throw std::runtime_error("cannot find an unused port on " + address);
    }
    close(fd); // never listened on, so connections to it are refused
    return ntohs(bound.sin_port);
}

standin::Account TestAccount() {
    return {.token = kTestToken,
            .hosts = {kTestHost},
            .vipLevel = 2,
            .expiredDatetime = "2030-01-15",
            .timeval = 60};
}

std::vector<standin::Account> TestAccounts() {
    const auto scheduled = [](const std::string& token, int timeval) {
        return standin::Account{.token = token, .hosts = {kTestHost}, .timeval = timeval};
    };
    return {standin::DemoAccount(), TestAccount(), scheduled(kFastToken, 1),
            scheduled(kTwoSecondToken, 2), scheduled(kSlowToken, 30)};
}

void TwoHostFixture::SetUp() {
    const auto bound = m_service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}});
    for (int i = 0; i < 2; ++i) {
        m_live[i] = ServiceHost{bound[i].address, bound[i].port};
    }
}

void TwoHostFixture::TearDown() {
    m_hosts.reset();
    m_service.Stop();
}

std::string TwoHostFixture::Listener(int position) const {
    return m_live[position].name + ":" + std::to_string(m_live[position].port);
}

ServiceHost TwoHostFixture::Refusing(int position) const {
    const std::string address = position == 0 ? "127.0.0.1" : "127.0.0.2";
    return {address, UnusedPort(address)};
}

void TwoHostFixture::UseHosts(const ServiceHost& first, const ServiceHost& second) {
    m_hosts.reset();
    m_hosts = std::make_unique<ScopedServiceHosts>(ServiceHostList{first, second});
}

int TwoHostFixture::CursorPosition() {
    UseLiveHosts();
    m_service.ClearRequests();
    std::string reply;
    std::string error;
    if (HttpGet(kStatusPath, reply, error) != RequestEnd::kAnswered) {
        throw std::runtime_error("probe request failed: " + error);
    }
    const auto asked = AskedListeners();
    m_service.ClearRequests();
    return asked.at(0) == Listener(0) ? 0 : 1;
}

void TwoHostFixture::PointCursorAt(int position) {
    if (CursorPosition() != position) {
        // A broken first transfer moves the cursor on by one.
        m_service.InjectFault({.kind = standin::FaultKind::CloseMidBody}, 1,
                              Listener(1 - position));
        std::string reply;
        std::string error;
        HttpGet(kStatusPath, reply, error);
    }
    m_service.ClearRequests();
}

std::vector<std::string> TwoHostFixture::AskedListeners() const {
    std::vector<std::string> asked;
    for (const auto& record : m_service.Requests()) {
        asked.push_back(record.listener);
    }
    return asked;
}

} // namespace morvex::testing
