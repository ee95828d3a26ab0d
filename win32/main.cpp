#include "win32/CSelvarinApp.h"

#include <windows.h>

int WINAPI wWinMain(HINSTANCE /*instance*/, HINSTANCE /*previous*/, PWSTR /*commandLine*/,
                    int /*show*/) {
    // Every later load (COM's, the shell's) from System32 alone, never from the program's folder
    // or the current one; the imports already are (SystemDllsOnly.cpp).
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
    return morvex::CSelvarinApp().InitInstance();
}
