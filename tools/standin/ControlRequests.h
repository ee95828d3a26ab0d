#pragma once

#include "standin/StandInService.h"

#include <httplib.h>

#include <string>
#include <string_view>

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

} // namespace morvex::standin
