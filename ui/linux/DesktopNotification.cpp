#include "ui/DesktopNotification.h"

#include "common/DebugPrint.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QVariantMap>

namespace morvex {
namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");

} // namespace

void ShowDesktopNotification(QObject& context, const QString& title, const QString& text) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        DebugPrint("desktop notification: no session bus");
        return;
    }
    QDBusMessage notify =
        QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/Notifications"),
                                       kService, QStringLiteral("Notify"));
    // Daemons read the body as markup: a text the service sent must not become a link or vanish
    // as a tag.
    // Normal urgency: GNOME Shell shows a banner for it, where it files a low one away unseen.
    const QVariantMap hints{{QStringLiteral("desktop-entry"), QStringLiteral("morvex")},
                            {QStringLiteral("urgency"), QVariant::fromValue(uchar{1})}};
    notify << QStringLiteral("morvex") << 0U << QStringLiteral("morvex") << title
           << text.toHtmlEscaped() << QStringList() << hints
           << -1; // as long as the daemon keeps its notifications up
    // Not waited for: the window goes on at once, and only a failure is of interest.
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), &context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished,
                     [](QDBusPendingCallWatcher* call) {
                         const QDBusPendingReply<uint> reply = *call;
                         if (reply.isError()) {
                             DebugPrint("desktop notification: %s",
                                        reply.error().message().toLocal8Bit().constData());
                         }
                         call->deleteLater();
                     });
}

} // namespace morvex
