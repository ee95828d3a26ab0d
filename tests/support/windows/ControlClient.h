#pragma once

#include "service/ServiceHosts.h"

#include <string>

namespace morvex::testing {

// GET `path` from the stand-in at `host` over WinHTTP, apart from the program's requests (no
// request lock, no reply lines on standard output); returns the body. Throws std::runtime_error
// when no answer comes or its status is not 200.
std::string ControlGet(const ServiceHost& host, const std::string& path);

} // namespace morvex::testing
