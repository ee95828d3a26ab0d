#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvex::standin {

// One account of the stand-in service.
struct Account {
    std::string token{};
    std::vector<std::string> hosts{}; // host names the token may update; empty: any host name
    int vipLevel = 0;
    std::string expiredDatetime{}; // sent as it stands; empty: the field is left out
    int timeval = 30;
};

// The built-in demo account: token "demo-token", any host name.
Account DemoAccount();

// Reads accounts from a JSON file: {"accounts":[{"token":..,"hosts":[..],"vip_level":..,
// "expired_datetime":..,"timeval":..}]}. Throws std::runtime_error with a clear text on bad input.
std::vector<Account> LoadAccounts(const std::string& path);

enum class FaultKind {
    Status,       // answer with `status` and the normal JSON body
    Delay,        // wait `delay`, then answer normally
    Hang,         // read the request and never answer (until the service stops)
    Pieces,       // normal body sent in `pieces` pieces, `delay` apart
    PartThenHang, // the first half of the normal body (full Content-Length), then hang
    NotJson,      // status 200 with a body that is not JSON
    Verbatim,     // `status` with `body` exactly as given
    Oversized,    // status 200 with a body of `size` bytes
    CloseMidBody, // the first half of the normal body (full Content-Length), then close
};

struct Fault {
    FaultKind kind = FaultKind::Status;
    int status = 200;
    std::chrono::milliseconds delay{0};
    int pieces = 1;
    std::string body{};
    std::size_t size = 0;
};

// A listening address, "127.0.0.1" and a port; port 0 asks for any free port.
struct Endpoint {
    std::string address{};
    std::uint16_t port = 0;
};

struct RequestRecord {
    std::chrono::steady_clock::time_point received{}; // when the request was read
    std::chrono::system_clock::time_point receivedWall{};
    std::string listener{};       // "address:port" of the listener that took it
    std::string path{};           // path and query, token and password values replaced by "***"
    int status = 0;               // status sent, 0 when none was sent (hang, close)
    std::string answer{};         // of a dyndns2 update: the answer text ("good 127.0.0.1")
    std::optional<Fault> fault{}; // the injected fault this request got, if any
};

// Called once for each request when its record is complete (see SetRequestObserver).
using RequestObserver = std::function<void(const RequestRecord&)>;

class StandInService {
public:
    explicit StandInService(std::vector<Account> accounts = {DemoAccount()});
    ~StandInService(); // stops and joins everything
    StandInService(const StandInService&) = delete;
    StandInService& operator=(const StandInService&) = delete;

    // Binds every endpoint and starts serving; returns the endpoints with their bound ports, in
    // the same order. Throws std::runtime_error naming the endpoint that could not be bound.
    std::vector<Endpoint> Start(const std::vector<Endpoint>& endpoints);
    // Stops serving: hanging answers are released, sockets closed, threads joined. Idempotent.
    void Stop();

    // The next `count` requests (to the API paths) taken by `listener` ("address:port"; empty: any
    // listener) get `fault`. Faults queue in the order given and are used up one request at a time.
    void InjectFault(const Fault& fault, int count = 1, const std::string& listener = {});
    void ClearFaults();

    std::vector<RequestRecord> Requests() const;
    void ClearRequests();

    // `observer` sees each record once its status is known (for a hang: when Stop releases it).
    // Calls never overlap; exceptions from it are dropped. Set it before Start.
    void SetRequestObserver(RequestObserver observer);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

} // namespace morvex::standin
