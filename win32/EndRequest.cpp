#include "win32/EndRequest.h"

namespace morvex {

EndRequest::EndRequest() : m_message(RegisterWindowMessageW(kEndRequestName)) {}

bool EndRequest::Matches(UINT message, WPARAM wParam) const {
    if (message == WM_ENDSESSION) {
        // FALSE: another program refused, and the session goes on.
        return wParam != FALSE;
    }
    return m_message != 0 && message == m_message;
}

} // namespace morvex
