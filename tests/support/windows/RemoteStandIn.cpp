#include "StandIn.h"
#include "service/ServicePaths.h"
#include "standin/FaultKindNames.h"
#include "windows/ControlClient.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace morvex::testing {
namespace {

using nlohmann::json;

// Where tests/windows/standin-start.sh wrote the listeners of the stand-in it started, one
// "address:port" a line: 127.0.0.1 first, then 127.0.0.2. The Windows program's desktop suite
// names its own stand-in's (tests/windows/gui-session.sh).
std::string ListenersPath() {
    const char* named = std::getenv("MORVEX_STANDIN_LISTENERS");
    // An unset or empty variable falls back to the macro of the same name, fixed when this file is
    // compiled.
    return named != nullptr && *named != '\0' ? named : MORVEX_STANDIN_LISTENERS;
}

ServiceHostList ReadListeners() {
    std::ifstream file(ListenersPath());
    ServiceHostList hosts;
    for (ServiceHost& host : hosts) {
        std::string line;
        const auto colon = std::getline(file, line) ? line.find(':') : std::string::npos;
        if (colon == std::string::npos) {
            throw std::runtime_error("no stand-in process is running (" + ListenersPath() +
                                     "): run the tests through ctest, whose fixture StandIn "
                                     "starts it");
        }
        host = {line.substr(0, colon),
                static_cast<std::uint16_t>(std::stoi(line.substr(colon + 1)))};
    }
    return hosts;
}

// The kind must have an entry in kKindNames, because the search result is dereferenced directly.
std::string_view KindName(standin::FaultKind kind) {
    return std::ranges::find(standin::kKindNames, kind, &standin::KindName::second)->first;
}

standin::FaultKind KindNamed(const std::string& name) {
    const auto named = std::ranges::find(standin::kKindNames, name, &standin::KindName::first);
    if (named == standin::kKindNames.end()) {
        throw std::runtime_error("the stand-in logged an unknown fault: " + name);
    }
    return named->second;
}

// The order of GET /standin/fault, every parameter given: the stand-in takes those the kind
// does not use, and a Verbatim body may be empty.
std::string FaultOrder(const standin::Fault& fault, int count, const std::string& listener) {
    std::string order = "/standin/fault?kind=" + std::string(KindName(fault.kind));
    order += "&status=" + std::to_string(fault.status);
    order += "&delay_ms=" + std::to_string(fault.delay.count());
    order += "&pieces=" + std::to_string(fault.pieces);
    order += "&size=" + std::to_string(fault.size);
    // Encoded, so that an & or = inside the text cannot be taken for the start of another
    // parameter.
    order += "&body=" + PercentEncode(fault.body);
    order += "&count=" + std::to_string(count);
    if (!listener.empty()) {
        order += "&listener=" + PercentEncode(listener);
    }
    return order;
}

// Only the kind is required, and at() throws without it. Other absent members keep the defaults of
// Fault, except the delay, which becomes 0.
standin::Fault FaultFrom(const json& logged) {
    standin::Fault fault{.kind = KindNamed(logged.at("kind").get<std::string>())};
    fault.status = logged.value("status", fault.status);
    fault.delay = std::chrono::milliseconds(logged.value("delay_ms", std::int64_t{0}));
    fault.pieces = logged.value("pieces", fault.pieces);
    fault.body = logged.value("body", fault.body);
    fault.size = logged.value("size", fault.size);
    return fault;
}

standin::RequestRecord RecordFrom(const json& logged) {
    standin::RequestRecord record;
    record.received = std::chrono::steady_clock::time_point(
        std::chrono::microseconds(logged.at("steady_us").get<std::int64_t>()));
    record.listener = logged.at("listener").get<std::string>();
    record.path = logged.at("path").get<std::string>();
    record.status = logged.at("status").get<int>();
    record.answer = logged.value("answer", std::string());
    // The key must be there even for a request without a fault, where its value is null and
    // record.fault stays as constructed.
    if (!logged.at("fault").is_null()) {
        record.fault = FaultFrom(logged.at("fault"));
    }
    return record;
}

// A morvex-standin process that ctest started (tests/windows/standin-start.sh), driven over its
// control requests on its first listener. ctest runs one such test at a time.
class RemoteStandIn final : public StandIn {
public:
    ServiceHostList Start() override {
        // Set before the first Control call, which takes its target from m_hosts.
        m_hosts = ReadListeners();
        Control("/standin/clear");
        return m_hosts;
    }
    // The process is left running for the next test; only its faults are cleared.
    void Stop() override { Control("/standin/clear-faults"); }

    void InjectFault(const standin::Fault& fault, int count, const std::string& listener) override {
        Control(FaultOrder(fault, count, listener));
    }
    void ClearFaults() override { Control("/standin/clear-faults"); }

    // Each call fetches and parses the log anew, so a test polling for a request sees later
    // entries, at the cost of a control request each time.
    std::vector<standin::RequestRecord> Requests() const override {
        std::vector<standin::RequestRecord> records;
        for (const json& logged : json::parse(Control("/standin/requests"))) {
            records.push_back(RecordFrom(logged));
        }
        return records;
    }
    void ClearRequests() override { Control("/standin/clear-requests"); }

private:
    std::string Control(const std::string& path) const { return ControlGet(m_hosts[0], path); }

    ServiceHostList m_hosts;
};

} // namespace

std::unique_ptr<StandIn> MakeStandIn() {
    return std::make_unique<RemoteStandIn>();
}

} // namespace morvex::testing
