#include "win32/CSelvarinApp.h"

#include "app/ApplicationName.h"
#include "app/SettingsStore.h"
#include "app/SingleInstance.h"
#include "app/windows/RestartRegistration.h"
#include "common/windows/WideText.h"
#include "win32/ComApartment.h"
#include "win32/CselvarinDlg.h"

#include <commctrl.h>
#include <windows.h>

namespace morvex {

int CSelvarinApp::InitInstance() {
    const INITCOMMONCONTROLSEX controls{sizeof(INITCOMMONCONTROLSEX), ICC_WIN95_CLASSES};
    InitCommonControlsEx(&controls);
    // After an update of Windows, or a crash once it has run a minute, Windows starts it again.
    RegisterForRestart();
    // The images are decoded through COM, and the shell opens the web page through it.
    const ComApartment apartment;

    const std::string name = ApplicationName();
    if (!IsFirstInstance()) {
        MessageBoxW(nullptr, L"程序已经运行", Utf8ToWide(name).c_str(), MB_OK | MB_ICONWARNING);
        return 0;
    }

    SettingsStore settings(name);
    CselvarinDlg dialog(settings);
    dialog.DoModal();
    return 0;
}

} // namespace morvex
