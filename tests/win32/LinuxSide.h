#pragma once

#include <windows.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace morvex::testing {

// What the suite asks of the Linux side of Wine: programs of the machine run from the Windows
// test program (Wine starts them as Linux processes), and the files tests/windows/gui-session.sh
// names in the environment.

// A folder for the suite's screenshots and logs (MORVEX_GUI_ARTIFACTS), as a Linux path.
std::string ArtifactsFolder();
// The same folder as the Windows side names it.
std::filesystem::path ArtifactsPath();

// The whole screen of the desktop as ARTIFACTS/<name>.png; waits until the file is there.
void Screenshot(std::string_view name);
// A click of mouse button `button` (1 left, 3 right) at `at` on the screen, as X delivers one.
void ClickAt(POINT at, int button);
// A key (an X key name: "Escape", "Return") typed on the desktop, to the window with the focus.
void TypeKey(std::string_view key);

// The addresses the desktop's browser was asked to open, one a line (MORVEX_BROWSER_LOG).
std::string BrowserLog();

} // namespace morvex::testing
