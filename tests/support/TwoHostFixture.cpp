#include "TwoHostFixture.h"

#include <stdexcept>

namespace morvex::testing {

void TwoHostFixture::SetUp() {
    m_live = m_service.Start();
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
    // The old scope has to end first: plain assignment would build the new one before destroying
    // the old.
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
    // CursorPosition also leaves both live hosts in use. To reach position 1 from 0, the fault is
    // queued for listener 1 - 1 = 0, the one asked first.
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
