#pragma once

#include <windows.h>

namespace morvex {

// The ways the program is asked from outside to end as "退出程序" ends it (the updates stopped,
// the tray icon taken down, exit code 1):
// - the message registered under kEndRequestName, which the installer and uninstaller broadcast
//   to every top-level window before they replace or remove the program's files;
// - WM_ENDSESSION when the session really ends: at logoff, and from Windows' restart manager
//   (lParam ENDSESSION_CLOSEAPP) when an installer or an update needs the program's files.
// The installer's script spells the name too (packaging/windows/morvex.nsi.in).
inline constexpr const wchar_t* kEndRequestName = L"morvex.EndRequest";

class EndRequest {
public:
    EndRequest();

    // Whether a message of the main window asks the program to end.
    bool Matches(UINT message, WPARAM wParam) const;

private:
    UINT m_message; // the registered message's number in this session
};

} // namespace morvex
