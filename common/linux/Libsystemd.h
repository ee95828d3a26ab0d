#pragma once

namespace morvex {

// The address of the function `name` in libsystemd, or nullptr where the library or the function
// is missing. The library is loaded at the first call, once for the whole process, and stays
// loaded until the process ends: another thread may be inside one of its calls.
void* LibsystemdFunction(const char* name);

template <typename Function>
void FindInLibsystemd(Function*& function, const char* name) {
    function = reinterpret_cast<Function*>(LibsystemdFunction(name));
}

} // namespace morvex
