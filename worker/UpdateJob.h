#pragma once

#include "service/AddressFamily.h"

#include <string>

namespace morvex {

// What one update worker keeps pointed at this machine, and with which token.
struct UpdateJob {
    std::string token;
    std::string hostname;
    AddressFamily family = AddressFamily::kAny;
    // The account is the token's, the same for every host name: of several workers started
    // together, only the first asks for it.
    bool queryAccount = true;
};

} // namespace morvex
