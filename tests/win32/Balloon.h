#pragma once

#include <windows.h>

#include <string>

namespace morvex::testing {

// The balloon the notification area shows now, or none. Wine's taskbar shows a balloon as a
// tooltip window of its own (TTS_BALLOON), made anew for each balloon.
HWND ShownBalloon();

// What `balloon` says (its text, not its title), read from the taskbar's process as the balloon
// itself reads it; empty when it cannot be read.
std::string BalloonText(HWND balloon);

} // namespace morvex::testing
