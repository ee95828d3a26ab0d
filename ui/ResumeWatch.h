#pragma once

#include <QObject>
#include <functional>

namespace morvex {

// Tells when the machine has woken from sleep: logind's PrepareForSleep(false) on the system bus.
// Without a system bus, or with no logind on it, the debug channel says so once and nothing is
// told; the updates go on at the service's interval all the same.
class ResumeWatch final : public QObject {
    Q_OBJECT

public:
    // `resumed` runs on `parent`'s thread, once per wake-up.
    ResumeWatch(QObject* parent, std::function<void()> resumed);

private slots:
    void OnPrepareForSleep(bool sleeping);

private:
    std::function<void()> m_resumed;
};

} // namespace morvex
