#pragma once

#include <windows.h>

#include <memory>
#include <type_traits>

namespace morvex {

struct HandleClose {
    void operator()(HANDLE handle) const { CloseHandle(handle); }
};

// One kernel object handle (a mutex, a process, a pipe end), closed on every way out of the scope
// that holds it. For the calls that give a null handle on failure; those that give
// INVALID_HANDLE_VALUE are checked before their handle is put here.
using UniqueHandle = std::unique_ptr<std::remove_pointer_t<HANDLE>, HandleClose>;

} // namespace morvex
