#pragma once

#include "standin/StandInService.h"

#include <httplib.h>

#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::standin {

// Paths under this prefix drive the stand-in itself; they are never logged nor faulted.
inline constexpr std::string_view kControlPrefix = "/standin/";

struct FaultOrder {
    Fault fault;
    int count = 1;
    std::string listener;
};

// Reads the parameters of GET /standin/fault. Throws std::invalid_argument with a text for the
// caller when one is missing, unknown or malformed.
FaultOrder ParseFaultOrder(const httplib::Params& params);

// "2024-05-01T12:00:00.123Z"
std::string FormatUtc(std::chrono::system_clock::time_point time);

// The answer of GET /standin/requests: a JSON array of {listener, path, status, received, fault},
// with `answer` added for dyndns2 updates. `fault` is null, or the injected fault the request got:
// {kind} and the parameters that kind uses (status, delay_ms, pieces, body, size).
std::string RecordsJson(const std::vector<RequestRecord>& records);

} // namespace morvex::standin
