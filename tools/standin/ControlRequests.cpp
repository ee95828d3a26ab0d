#include "standin/ControlRequests.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <ctime>
#include <limits>
#include <stdexcept>
#include <utility>

namespace morvex::standin {
namespace {

using KindName = std::pair<std::string_view, FaultKind>;
constexpr std::array<KindName, 9> kKindNames{{
    {"status", FaultKind::Status},
    {"delay", FaultKind::Delay},
    {"hang", FaultKind::Hang},
    {"pieces", FaultKind::Pieces},
    {"part-then-hang", FaultKind::PartThenHang},
    {"not-json", FaultKind::NotJson},
    {"verbatim", FaultKind::Verbatim},
    {"oversized", FaultKind::Oversized},
    {"close-mid-body", FaultKind::CloseMidBody},
}};

constexpr std::array<std::string_view, 8> kKnownParams{"kind", "status", "delay_ms", "pieces",
                                                       "size", "body",   "count",    "listener"};

template <typename Number>
Number ParseNumber(const httplib::Params& params, std::string_view name, Number lowest,
                   Number highest) {
    const std::string& text = params.find(std::string(name))->second;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size() || value < lowest ||
        value > highest) {
        throw std::invalid_argument(std::string(name) + " must be a number from " +
                                    std::to_string(lowest) + " to " + std::to_string(highest));
    }
    return value;
}

FaultKind ParseKind(const httplib::Params& params) {
    const auto kind = params.find("kind");
    if (kind == params.end()) {
        throw std::invalid_argument("kind is missing");
    }
    for (const auto& [name, value] : kKindNames) {
        if (kind->second == name) {
            return value;
        }
    }
    throw std::invalid_argument("unknown kind: " + kind->second);
}

// The parameter without which a kind of fault would be pointless.
std::string_view RequiredParam(FaultKind kind) {
    switch (kind) {
    case FaultKind::Status:
        return "status";
    case FaultKind::Delay:
        return "delay_ms";
    case FaultKind::Pieces:
        return "pieces";
    case FaultKind::Verbatim:
        return "body";
    case FaultKind::Oversized:
        return "size";
    default:
        return {};
    }
}

} // namespace

FaultOrder ParseFaultOrder(const httplib::Params& params) {
    for (const auto& [name, value] : params) {
        if (std::ranges::find(kKnownParams, name) == kKnownParams.end()) {
            throw std::invalid_argument("unknown parameter: " + name);
        }
        if (params.count(name) > 1) {
            throw std::invalid_argument("parameter given twice: " + name);
        }
    }
    FaultOrder order;
    order.fault.kind = ParseKind(params);
    const std::string_view required = RequiredParam(order.fault.kind);
    if (!required.empty() && !params.contains(std::string(required))) {
        throw std::invalid_argument(std::string(required) + " is missing");
    }
    if (params.contains("status")) {
        order.fault.status = ParseNumber(params, "status", 100, 599);
    }
    if (params.contains("delay_ms")) {
        order.fault.delay = std::chrono::milliseconds(ParseNumber(params, "delay_ms", 0, 600'000));
    }
    if (params.contains("pieces")) {
        order.fault.pieces = ParseNumber(params, "pieces", 1, 10'000);
    }
    if (params.contains("size")) {
        order.fault.size = ParseNumber<std::size_t>(params, "size", 0, std::size_t{1} << 32);
    }
    if (params.contains("body")) {
        order.fault.body = params.find("body")->second;
    }
    if (params.contains("count")) {
        order.count = ParseNumber(params, "count", 1, 1'000'000);
    }
    if (params.contains("listener")) {
        order.listener = params.find("listener")->second;
    }
    return order;
}

std::string FormatUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - seconds).count();
    const std::time_t whole = seconds.count();
    std::tm utc{};
    gmtime_r(&whole, &utc);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    std::array<char, 8> fraction{};
    std::snprintf(fraction.data(), fraction.size(), ".%03dZ", static_cast<int>(millis));
    return std::string(text.data(), length) + fraction.data();
}

namespace {

nlohmann::ordered_json FaultJson(const Fault& fault) {
    const auto named = std::ranges::find(kKindNames, fault.kind, &KindName::second);
    nlohmann::ordered_json json{{"kind", named->first}};
    // The parameters this kind uses, named as in the order that injected it.
    switch (fault.kind) {
    case FaultKind::Status:
        json["status"] = fault.status;
        break;
    case FaultKind::Delay:
        json["delay_ms"] = fault.delay.count();
        break;
    case FaultKind::Pieces:
        json["pieces"] = fault.pieces;
        json["delay_ms"] = fault.delay.count();
        break;
    case FaultKind::Verbatim:
        json["status"] = fault.status;
        json["body"] = fault.body;
        break;
    case FaultKind::Oversized:
        json["size"] = fault.size;
        break;
    case FaultKind::Hang:
    case FaultKind::PartThenHang:
    case FaultKind::NotJson:
    case FaultKind::CloseMidBody:
        break;
    }
    return json;
}

} // namespace

std::string RecordsJson(const std::vector<RequestRecord>& records) {
    auto array = nlohmann::ordered_json::array();
    for (const RequestRecord& record : records) {
        auto& entry = array.emplace_back(nlohmann::ordered_json{
            {"listener", record.listener},
            {"path", record.path},
            {"status", record.status},
            {"received", FormatUtc(record.receivedWall)},
            {"fault", record.fault ? FaultJson(*record.fault) : nlohmann::ordered_json(nullptr)}});
        if (!record.answer.empty()) {
            entry["answer"] = record.answer;
        }
    }
    return array.dump();
}

} // namespace morvex::standin
