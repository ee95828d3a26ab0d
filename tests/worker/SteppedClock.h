#pragma once

#include "worker/WorkerClock.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>

namespace morvex::testing {

// A worker clock whose time moves only when the worker waits, and then at once, up to a horizon
// the test sets. A wait beyond the horizon stalls: time runs on to the horizon and stands still
// there, and the wait comes back after a short real pause so that the worker still sees a Stop or
// a catch-up. The schedule is thus exact and costs no real time.
class SteppedClock final : public WorkerClock {
public:
    using Span = std::chrono::milliseconds;

    // `count` is read at each wait; CountTimes() tells when it went up, such as the updates made.
    explicit SteppedClock(std::function<std::size_t()> count) : m_count(std::move(count)) {}

    // Lets the time run on to `span` from now; waits up to there come back at once.
    void RunFor(Span span);
    // Moves the time on by `span` at once and counts it as time asleep, as a machine's sleep does
    // under a waiting worker.
    void Jump(Span span);
    // True once the worker, having looked at the time again, still waits beyond the horizon: it
    // has done all it had to do up to there.
    bool Stalled() const;
    // Starts a new record: times count from now, the count from its present value.
    void Restart();

    // The time since the record began at which each rise of the count was first seen, one entry
    // per unit.
    std::vector<Span> CountTimes() const;
    // The spans waited, from and until, since the record began.
    std::vector<std::pair<Span, Span>> Waits() const;

    TimePoint Now() override;
    Duration Asleep() override;
    void WaitUntil(std::unique_lock<std::mutex>& lock, std::condition_variable& wake,
                   TimePoint until, const std::function<bool()>& stopped) override;

private:
    struct Mark {
        TimePoint at;
        std::size_t count;
    };
    // Moves the time on to `until` when the horizon allows; false when the wait stalls.
    bool Advance(TimePoint until);
    Span Since(TimePoint at) const;

    std::function<std::size_t()> m_count;
    mutable std::mutex m_mutex;
    TimePoint m_now{};
    TimePoint m_horizon{};
    TimePoint m_start{};
    Duration m_asleep{};
    std::size_t m_startCount = 0;
    int m_stalls = 0; // waits beyond the horizon since it last moved
    std::vector<Mark> m_marks;
    std::vector<std::pair<Span, Span>> m_waits;
};

} // namespace morvex::testing
