#pragma once

#include "standin/StandInService.h"

#include <array>
#include <string_view>
#include <utility>

namespace morvex::standin {

// The name of each kind of fault, as a fault order gives it and the request log shows it.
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

} // namespace morvex::standin
