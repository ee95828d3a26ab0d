#pragma once

namespace morvex {

// The program's images under :/morvex (icons/morvex-16.png ... -128.png, icons/tray-16.png ...
// -64.png, images/start.png, images/stop.png, images/logo.png) register themselves when a program
// that links morvex_resources starts. This call does nothing; it stays for the callers that still
// make it, so that they build unchanged.
void InitMorvexResources();

} // namespace morvex
