#include "ui/ResumeWatch.h"

#include "common/DebugPrint.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <utility>

namespace morvex {
namespace {

const QString kLogind = QStringLiteral("org.freedesktop.login1");

// The window waits for this answer while it sets up: a bus that hangs must not hold it for
// D-Bus's default 25 seconds.
constexpr int kReplyLimitMs = 2000;

bool HasOwner(const QDBusConnection& bus, const QString& name) {
    QDBusMessage hasOwner = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
        QStringLiteral("org.freedesktop.DBus"), QStringLiteral("NameHasOwner"));
    hasOwner << name;
    const QDBusReply<bool> owned = bus.call(hasOwner, QDBus::Block, kReplyLimitMs);
    return owned.isValid() && owned.value();
}

} // namespace

ResumeWatch::ResumeWatch(QObject* parent, std::function<void()> resumed)
    : QObject(parent), m_resumed(std::move(resumed)) {
    const QDBusConnection bus = QDBusConnection::systemBus();
    if (!bus.isConnected()) {
        DebugPrint("no system bus, so no update at wake-up: %s",
                   bus.lastError().message().toLocal8Bit().constData());
        return;
    }
    // Only logind's own signal counts: another client of the bus cannot send it in its name.
    if (!QDBusConnection(bus).connect(kLogind, QStringLiteral("/org/freedesktop/login1"),
                                      QStringLiteral("org.freedesktop.login1.Manager"),
                                      QStringLiteral("PrepareForSleep"), this,
                                      SLOT(OnPrepareForSleep(bool)))) {
        DebugPrint("cannot watch logind for wake-ups: %s",
                   bus.lastError().message().toLocal8Bit().constData());
        return;
    }
    // The watch stands for a logind that comes later; meanwhile there is nothing to hear.
    if (!HasOwner(bus, kLogind)) {
        DebugPrint("logind is not on the system bus: no update at wake-up until it is");
    }
}

void ResumeWatch::OnPrepareForSleep(bool sleeping) {
    // true as the machine goes to sleep, false once it is back.
    if (!sleeping) {
        m_resumed();
    }
}

} // namespace morvex
