#include "ui/TrayHost.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusReply>
#include <QDBusVariant>

namespace morvex {
namespace {

// The window waits for these answers while it sets up; a host that is busy or hangs must not hold
// it for D-Bus's default 25 seconds. Without an answer the icon is taken for an XEmbed one.
constexpr int kReplyLimitMs = 2000;

QDBusMessage Ask(const QDBusConnection& bus, const QDBusMessage& question) {
    return bus.call(question, QDBus::Block, kReplyLimitMs);
}

} // namespace

bool TrayHostSpeaksStatusNotifierItem() {
    // The same question Qt asks before it chooses its D-Bus tray icon.
    const QString watcher = QStringLiteral("org.kde.StatusNotifierWatcher");
    const QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        return false;
    }
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << watcher;
    const QDBusReply<bool> owned = Ask(bus, hasOwner);
    if (!owned.isValid() || !owned.value()) {
        return false;
    }
    // A plain Properties.Get: a QDBusInterface would introspect the watcher and keep the result
    // for the life of the connection, which is more than one yes-or-no needs.
    QDBusMessage get = QDBusMessage::createMethodCall(
        watcher, QStringLiteral("/StatusNotifierWatcher"),
        QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    get << watcher << QStringLiteral("IsStatusNotifierHostRegistered");
    const QDBusReply<QDBusVariant> reply = Ask(bus, get);
    return reply.isValid() && reply.value().variant().toBool();
}

} // namespace morvex
