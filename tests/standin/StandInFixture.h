#pragma once

#include "standin/StandInService.h"

#include <gtest/gtest.h>

#include <httplib.h>

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::testing {

// Bounds waits that take milliseconds on an idle machine; generous for sanitizer builds.
inline constexpr std::chrono::seconds kPatience{10};

inline const std::string kUpdate = "/api/dyndns/v2/update";
inline const std::string kStatus = "/api/dyndns";

// `path` with the token and host name as query parameters, percent-encoded.
std::string Query(const std::string& path, std::string_view token, std::string_view hostname);

inline constexpr std::string_view kAccountsFile = R"({"accounts": [
    {"token": "limited-token", "hosts": ["home.example.org"], "vip_level": 3,
     "expired_datetime": "2030-01-31 00:00:00", "timeval": 120},
    {"token": "p@ss word&=+"}
]})";

// A running service with the demo account and two loaded ones, on two loopback addresses.
class StandInServiceTest : public ::testing::Test {
protected:
    StandInServiceTest() : m_service(Accounts()) {}

    void SetUp() override;

    static std::vector<standin::Account> Accounts();

    httplib::Client Client(std::size_t listener = 0) const;
    httplib::Result Get(const std::string& path, std::size_t listener = 0) const {
        return Client(listener).Get(path);
    }
    // The status answered, or -1 when no answer came.
    int StatusOf(const std::string& path, std::size_t listener = 0) const;
    std::string Listener(std::size_t listener) const;
    std::string NormalUpdateBody() const;

    standin::StandInService m_service;
    std::vector<standin::Endpoint> m_endpoints;
};

} // namespace morvex::testing
