#include "ui/ResumeWatch.h"

#include "common/DebugPrint.h"
#include "common/linux/WakeUpWatch.h"

#include <poll.h>

#include <QSocketNotifier>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <climits>
#include <system_error>
#include <utility>

namespace morvex {

ResumeWatch::ResumeWatch(QObject* parent, std::function<void()> resumed)
    : QObject(parent), m_resumed(std::move(resumed)) {
    try {
        m_watch = std::make_unique<WakeUpWatch>();
    } catch (const std::system_error& error) {
        DebugPrint("no system bus, so no update at wake-up: %s", error.what());
        return;
    }
    m_readable = std::make_unique<QSocketNotifier>(m_watch->Fd(), QSocketNotifier::Read);
    m_writable = std::make_unique<QSocketNotifier>(m_watch->Fd(), QSocketNotifier::Write);
    m_deadline = std::make_unique<QTimer>();
    m_deadline->setSingleShot(true);
    for (QSocketNotifier* notifier : {m_readable.get(), m_writable.get()}) {
        connect(notifier, &QSocketNotifier::activated, this, &ResumeWatch::Process);
    }
    connect(m_deadline.get(), &QTimer::timeout, this, &ResumeWatch::Process);
    Rearm();
}

ResumeWatch::~ResumeWatch() = default;

void ResumeWatch::Process() {
    if (!m_readable->isEnabled()) {
        return; // given up
    }
    int wakeUps = 0;
    try {
        wakeUps = m_watch->Process();
    } catch (const std::system_error& error) {
        DebugPrint("no system bus, so no update at wake-up: %s", error.what());
        GiveUp();
        return;
    }
    Rearm();
    for (; wakeUps > 0; --wakeUps) {
        m_resumed();
    }
}

void ResumeWatch::Rearm() {
    m_writable->setEnabled((m_watch->Events() & POLLOUT) != 0);
    if (const auto deadline = m_watch->Deadline()) {
        using namespace std::chrono;
        const auto left = ceil<milliseconds>(
            std::max(*deadline - WakeUpWatch::Clock::now(), WakeUpWatch::Clock::duration::zero()));
        m_deadline->start(static_cast<int>(std::min<milliseconds::rep>(left.count(), INT_MAX)));
    } else {
        m_deadline->stop();
    }
}

void ResumeWatch::GiveUp() {
    // Called from a notifier's or the timer's own signal: they are silenced now and deleted once
    // the event loop is back, the notifiers before the socket they watch.
    m_readable->setEnabled(false);
    m_writable->setEnabled(false);
    m_deadline->stop();
    QTimer::singleShot(0, this, [this] {
        m_deadline.reset();
        m_writable.reset();
        m_readable.reset();
        m_watch.reset();
    });
}

} // namespace morvex
