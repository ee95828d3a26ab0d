/*
 * Queues the call even on the context's own thread, so it never runs inside the caller.
 */
#include "ui/NextTurn.h"

#include <QMetaObject>
#include <QObject>
#include <utility>

namespace morvex {

void PostToNextTurn(QObject& context, std::function<void()> call) {
    QMetaObject::invokeMethod(&context, std::move(call), Qt::QueuedConnection);
}

} // namespace morvex
