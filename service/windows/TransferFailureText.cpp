#include "service/windows/TransferFailureText.h"

#include <winerror.h>
#include <winhttp.h>

namespace morvex {

const char* TransferFailureText(DWORD error) {
    switch (error) {
    case ERROR_WINHTTP_CANNOT_CONNECT:
    case WSAECONNREFUSED:
        return "Couldn't connect to server";
    case ERROR_WINHTTP_NAME_NOT_RESOLVED:
        return "Couldn't resolve host name";
    // Windows ends a time-out with WinHTTP's own code, Wine with the socket's.
    case ERROR_WINHTTP_TIMEOUT:
    case WSAETIMEDOUT:
        return "Timeout was reached";
    case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
    case ERROR_WINHTTP_HEADER_SIZE_OVERFLOW:
        return "Weird server reply";
    case ERROR_WINHTTP_INVALID_URL:
    case ERROR_WINHTTP_UNRECOGNIZED_SCHEME:
        return "URL using bad/illegal format or missing URL";
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY:
        return "Out of memory";
    default:
        // A connection that broke once it was made (ERROR_WINHTTP_CONNECTION_ERROR, a reset).
        return "Failure when receiving data from the peer";
    }
}

} // namespace morvex
