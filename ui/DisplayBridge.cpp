/*
 * Applies each display change on the thread the bridge lives in, whichever thread hands it over.
 */
#include "ui/DisplayBridge.h"

#include <QMetaObject>
#include <QThread>
#include <utility>

namespace morvex {

DisplayBridge::DisplayBridge(QObject* window, Apply apply)
    : QObject(window), m_apply(std::move(apply)) {}

void DisplayBridge::HandOver(DisplayChange change) {
    if (QThread::currentThread() == thread()) {
        m_apply(change);
        return;
    }
    // The queued call owns the change, so nothing of the caller's need outlive this return.
    QMetaObject::invokeMethod(
        this, [this, change = std::move(change)] { m_apply(change); }, Qt::QueuedConnection);
}

} // namespace morvex
