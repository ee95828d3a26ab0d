#pragma once

#include <windows.h>
#include <winhttp.h>

#include <memory>
#include <type_traits>

namespace morvex {

struct WinHttpClose {
    void operator()(HINTERNET handle) const { WinHttpCloseHandle(handle); }
};

// One WinHTTP handle (session, connection or request), closed on every way out of the scope that
// made it; a request is closed before its connection, the connection before its session.
using WinHttpHandle = std::unique_ptr<std::remove_pointer_t<HINTERNET>, WinHttpClose>;

} // namespace morvex
