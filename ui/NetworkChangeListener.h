#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;

namespace morvex {

class NetworkChangeWatch;

// Tells when one of the machine's addresses or default routes appears or goes: the kernel's
// routing messages (NetworkChangeWatch), watched in the window's event loop. Where they cannot be
// had, the debug channel says so once and nothing is told; the updates go on at the service's
// interval all the same.
class NetworkChangeListener final : public QObject {
public:
    // `changed` runs on `parent`'s thread, once for all the messages read at one time.
    NetworkChangeListener(QObject* parent, std::function<void()> changed);
    ~NetworkChangeListener() override;

private:
    std::unique_ptr<NetworkChangeWatch> m_watch;
    // After the watch: it goes first, while the socket it watches is still open.
    std::unique_ptr<QSocketNotifier> m_readable;
};

} // namespace morvex
