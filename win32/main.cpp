#include "win32/CSelvarinApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    return morvex::CSelvarinApp().InitInstance();
}
