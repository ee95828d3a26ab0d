#pragma once

#include "standin/StandInService.h"

#include <chrono>
#include <string>
#include <vector>

namespace morvex::standin {

// "2024-05-01T12:00:00.123Z"
std::string FormatUtc(std::chrono::system_clock::time_point time);

// The answer of GET /standin/requests: a JSON array of {listener, path, status, received, fault},
// with `answer` added for dyndns2 updates, then `steady_us`. `fault` is null, or the injected fault
// the request got: {kind} and the parameters that kind uses (status, delay_ms, pieces, body, size).
// `steady_us` is when the request was read on the stand-in's steady clock, in microseconds: for
// the time between two requests, as a client in another process measures it.
std::string RecordsJson(const std::vector<RequestRecord>& records);

} // namespace morvex::standin
