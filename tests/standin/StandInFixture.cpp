/*
 * Implements the shared fixture: it loads the accounts, starts the service on two loopback
 * addresses and builds the clients and URLs the tests use.
 */
#include "StandInFixture.h"

#include "TemporaryFile.h"

namespace morvex::testing {

std::string Query(const std::string& path, std::string_view token, std::string_view hostname) {
    return path + "?token=" + httplib::detail::encode_query_param(std::string(token)) +
           "&hostname=" + httplib::detail::encode_query_param(std::string(hostname));
}

void StandInServiceTest::SetUp() {
    // Port 0 lets the system pick free ports. Start returns the ones it got, and Client and
    // Listener depend on them.
    m_endpoints = m_service.Start({{"127.0.0.1", 0}, {"127.0.0.2", 0}});
}

std::vector<standin::Account> StandInServiceTest::Accounts() {
    // Named, so that the file exists until LoadAccounts has read it.
    const TemporaryFile file(kAccountsFile);
    std::vector<standin::Account> accounts = standin::LoadAccounts(file.Path());
    accounts.push_back(standin::DemoAccount());
    return accounts;
}

httplib::Client StandInServiceTest::Client(std::size_t listener) const {
    httplib::Client client(m_endpoints.at(listener).address, m_endpoints.at(listener).port);
    client.set_read_timeout(kPatience);
    client.set_url_encode(false); // paths are sent exactly as the tests write them
    return client;
}

int StandInServiceTest::StatusOf(const std::string& path, std::size_t listener) const {
    const auto result = Get(path, listener);
    // No HTTP status is negative, so -1 cannot be mistaken for an answer.
    return result ? result->status : -1;
}

std::string StandInServiceTest::Listener(std::size_t listener) const {
    return m_endpoints.at(listener).address + ":" + std::to_string(m_endpoints.at(listener).port);
}

std::string StandInServiceTest::NormalUpdateBody() const {
    // This request is logged and takes a queued fault, so call it before InjectFault.
    const auto result = Get(Query(kUpdate, "demo-token", "a.example.org"));
    return result ? result->body : "";
}

} // namespace morvex::testing
