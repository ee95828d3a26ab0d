#pragma once

#include <windows.h>

#include <memory>

namespace morvex {

struct LocalMemoryFree {
    void operator()(void* memory) const { LocalFree(memory); }
};

// Memory the system allocated for a call's answer (FormatMessage's text, a data protection blob),
// given back with LocalFree on every way out.
template <typename T>
using LocalMemory = std::unique_ptr<T, LocalMemoryFree>;

} // namespace morvex
