#pragma once

#include <QString>

class QObject;

namespace morvex {

// A notification from the desktop's notification daemon (org.freedesktop.Notifications on the
// session bus), for a desktop whose notification area cannot carry a balloon, or that has none.
// The text shows as given, never read as markup. Without a session bus or a daemon the
// notification is lost, and the debug channel says why; the daemon's answer comes to `context`'s
// thread, and not once `context` has gone.
void ShowDesktopNotification(QObject& context, const QString& title, const QString& text);

} // namespace morvex
