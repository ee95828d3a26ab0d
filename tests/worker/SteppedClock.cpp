#include "SteppedClock.h"

#include <algorithm>

namespace morvex::testing {
namespace {

// How long a stalled wait pauses in real time before the worker looks at its stop flag again.
constexpr auto kStalledPause = std::chrono::milliseconds(5);

} // namespace

void SteppedClock::RunFor(Span span) {
    const std::lock_guard guard(m_mutex);
    m_horizon = m_now + span;
    m_stalls = 0;
}

void SteppedClock::Jump(Span span) {
    const std::lock_guard guard(m_mutex);
    m_now += span;
    m_asleep += span;
    m_horizon = std::max(m_horizon, m_now);
    m_stalls = 0;
}

bool SteppedClock::Stalled() const {
    const std::lock_guard guard(m_mutex);
    // The first stalled wait may have been reckoned from the time before the horizon moved; the
    // second comes after the worker went round its loop once more.
    return m_stalls >= 2;
}

void SteppedClock::Restart() {
    const std::lock_guard guard(m_mutex);
    m_start = m_now;
    m_startCount = m_count();
    m_marks.clear();
    m_waits.clear();
}

std::vector<SteppedClock::Span> SteppedClock::CountTimes() const {
    const std::lock_guard guard(m_mutex);
    std::vector<Mark> marks = m_marks;
    // What the worker did since its last wait, it did at the time it stands at.
    marks.push_back({m_now, m_count()});
    std::vector<Span> times;
    std::size_t seen = m_startCount;
    for (const auto& mark : marks) {
        // `seen` carries over between marks, so a rise of two at one mark gives the same time
        // twice.
        for (; seen < mark.count; ++seen) {
            times.push_back(Since(mark.at));
        }
    }
    return times;
}

std::vector<std::pair<SteppedClock::Span, SteppedClock::Span>> SteppedClock::Waits() const {
    const std::lock_guard guard(m_mutex);
    return m_waits;
}

SteppedClock::TimePoint SteppedClock::Now() {
    const std::lock_guard guard(m_mutex);
    return m_now;
}

SteppedClock::Duration SteppedClock::Asleep() {
    const std::lock_guard guard(m_mutex);
    return m_asleep;
}

void SteppedClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                             TimePoint until, const std::function<bool()>& stopped) {
    // Looked at first, so that a worker already told to stop moves no time on and leaves no mark.
    if (stopped()) {
        return;
    }
    if (!Advance(until)) {
        wake.wait_for(lock, kStalledPause, stopped);
    }
}

bool SteppedClock::Advance(TimePoint until) {
    const std::lock_guard guard(m_mutex);
    // What the worker did since its last wait, it did at the time it stands at.
    const std::size_t count = m_count();
    if (m_marks.empty() || m_marks.back().count != count) {
        m_marks.push_back({m_now, count});
    }
    if (until > m_horizon) {
        if (m_stalls == 0) {
            m_now = std::max(m_now, m_horizon);
        }
        ++m_stalls;
        return false;
    }
    if (until > m_now) {
        m_waits.emplace_back(Since(m_now), Since(until));
        m_now = until;
    }
    return true;
}

SteppedClock::Span SteppedClock::Since(TimePoint at) const {
    return std::chrono::duration_cast<Span>(at - m_start);
}

} // namespace morvex::testing
