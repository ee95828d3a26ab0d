#pragma once

#include <QObject>
#include <functional>
#include <memory>

class QSocketNotifier;
class QTimer;

namespace morvex {

class WakeUpWatch;

// Tells when the machine has woken from sleep: logind's PrepareForSleep(false) on the system bus
// (WakeUpWatch), watched in the window's event loop, so the window never waits for the bus. Without
// a system bus, with one that does not answer, or with no logind on it, the debug channel says so
// once and nothing is told; the updates go on at the service's interval all the same.
class ResumeWatch final : public QObject {
public:
    // `resumed` runs on `parent`'s thread, once per wake-up.
    ResumeWatch(QObject* parent, std::function<void()> resumed);
    ~ResumeWatch() override;

private:
    void Process();
    // Watches the connection for what it waits for now.
    void Rearm();
    void GiveUp();

    std::function<void()> m_resumed;
    std::unique_ptr<WakeUpWatch> m_watch;
    // After the watch: they go first, while the socket they watch is still open.
    std::unique_ptr<QSocketNotifier> m_readable;
    std::unique_ptr<QSocketNotifier> m_writable;
    std::unique_ptr<QTimer> m_deadline;
};

} // namespace morvex
