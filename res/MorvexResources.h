#pragma once

namespace morvex {

// Makes the program's images available under :/morvex (icons/morvex-16.png ... -64.png,
// icons/tray-16.png ... -32.png, images/start.png, images/stop.png, images/logo.png). They live in
// a static library, whose registration the linker would drop unless something calls it: call this
// once before the first image is loaded. Later calls do nothing.
void InitMorvexResources();

} // namespace morvex
