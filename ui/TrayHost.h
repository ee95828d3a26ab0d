#pragma once

namespace morvex {

// Whether the desktop's notification area is a StatusNotifierItem host on the session bus (KDE,
// XFCE, LXQt, waybar, GNOME with its AppIndicator extension) rather than an XEmbed tray. Qt makes
// the same choice once, when the first tray icon is made, and so should the caller. Such a host
// has no double click: a click on the icon is its activation.
bool TrayHostSpeaksStatusNotifierItem();

} // namespace morvex
