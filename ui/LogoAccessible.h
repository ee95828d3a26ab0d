#pragma once

namespace morvex {

// Makes the logo known to screen readers (and to the desktop tests, which drive the window
// through the accessibility bus) as what it is: a link named "morvex" that can be pressed, which
// opens the service's web page as a click does. Call once the application object exists.
void InstallLogoAccessibility();

} // namespace morvex
