#pragma once

#include <cstdio>
#include <cstdlib>

namespace morvex::fuzz {

// A broken property is a finding like a crash: the abort makes libFuzzer keep the input.
inline void Require(bool holds, const char* property) {
    if (!holds) {
        std::fprintf(stderr, "property broken: %s\n", property);
        std::abort();
    }
}

} // namespace morvex::fuzz
