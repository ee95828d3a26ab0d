/*
 * Turns the query parameters of a fault request into a FaultOrder, or throws with a text saying
 * what is wrong. Names are checked first, for unknown and repeated ones, then the kind, then the
 * parameter that kind depends on. Only after that are the values converted, so the later steps can
 * look up a parameter knowing there is just one.
 */
#include "standin/ControlRequests.h"

#include "standin/FaultKindNames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <stdexcept>
#include <utility>

namespace morvex::standin {
namespace {

// A parameter read in ParseFaultOrder must be listed here too, or it is refused as unknown before
// it is read.
constexpr std::array<std::string_view, 8> kKnownParams{"kind", "status", "delay_ms", "pieces",
                                                       "size", "body",   "count",    "listener"};

template <typename Number>
Number ParseNumber(const httplib::Params& params, std::string_view name, Number lowest,
                   Number highest) {
    // The caller must have checked that the parameter is present, as the result of find is
    // dereferenced directly.
    const std::string& text = params.find(std::string(name))->second;
    Number value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Both bounds are inclusive, and the whole text must be used up: with 100 to 599, "599" passes
    // while "600", "20x" and an empty value throw.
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
    // An empty result means that the kind needs no parameter of its own, as with a hang.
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
        // Params is a multimap, so a repeated name would otherwise go unnoticed and find would
        // pick one of the values.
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
    // From here on each parameter is optional and is stored whatever the kind; one left out keeps
    // the default from Fault or FaultOrder.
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
        // Number is spelled out because the literal 0 is an int and would clash with the
        // std::size_t upper bound in deduction.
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

} // namespace morvex::standin
