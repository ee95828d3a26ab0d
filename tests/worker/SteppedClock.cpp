#include "SteppedClock.h"

namespace morvex::testing {
namespace {

// How long a stalled wait pauses in real time before the worker looks at its stop flag again.
constexpr auto kStalledPause = std::chrono::milliseconds(5);

} // namespace

void SteppedClock::RunFor(Span span) {
    const std::lock_guard guard(m_mutex);
    m_horizon = m_now + span;
    m_stalled = false;
}

bool SteppedClock::Stalled() const {
    const std::lock_guard guard(m_mutex);
    return m_stalled;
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

void SteppedClock::WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                             TimePoint until, const std::function<bool()>& stopped) {
    if (stopped()) {
        return;
    }
    if (!Advance(until)) {
        wake.wait_for(lock, kStalledPause, stopped);
    }
}

bool SteppedClock::Advance(TimePoint until) {
    const std::lock_guard guard(m_mutex);
    if (until > m_horizon) {
        if (!m_stalled) {
            m_marks.push_back({m_now, m_count()});
            m_stalled = true;
        }
        return false;
    }
    m_marks.push_back({m_now, m_count()});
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
