#include "ui/NetworkChangeListener.h"

#include "common/DebugPrint.h"
#include "common/linux/NetworkChangeWatch.h"

#include <QSocketNotifier>
#include <system_error>
#include <utility>

namespace morvex {

NetworkChangeListener::NetworkChangeListener(QObject* parent, std::function<void()> changed)
    : QObject(parent) {
    try {
        m_watch = std::make_unique<NetworkChangeWatch>();
    } catch (const std::system_error& error) {
        DebugPrint("no network changes heard, so no update for one before the interval: %s",
                   error.what());
        return;
    }
    m_readable = std::make_unique<QSocketNotifier>(m_watch->Fd(), QSocketNotifier::Read);
    connect(m_readable.get(), &QSocketNotifier::activated, this,
            [this, changed = std::move(changed)] {
                if (m_watch->ReadChanges()) {
                    changed();
                }
            });
}

NetworkChangeListener::~NetworkChangeListener() = default;

} // namespace morvex
