#pragma once

#include "common/DebugSink.h"

namespace morvex {

// The system's own debug channel, written to when no other sink is installed: syslog on Linux,
// the debugger's output on Windows.
DebugSink& SystemDebugSink();

} // namespace morvex
