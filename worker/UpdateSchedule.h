#pragma once

#include "worker/CatchUpReason.h"
#include "worker/WorkerClock.h"

#include <chrono>
#include <optional>

namespace morvex {

// When a worker makes its next update: at once at first, then the service's interval after each
// update began, earlier when a catch-up asks for it. A catch-up never brings updates closer
// together than its reason allows, and an update serves every catch-up that was due when it began.
// After a wake-up from sleep the next update waits for the network to settle.
class UpdateSchedule {
public:
    using TimePoint = WorkerClock::TimePoint;

    // However short an interval the service asks for, updates start at least this far apart: with
    // an interval of zero and the service down, each round would otherwise fail at once and the
    // next would follow without a pause, hammering both hosts. A request keeps to it too.
    static constexpr std::chrono::seconds kShortestInterval{1};
    // A network that just changed or woke up is given this long to settle before the update.
    static constexpr std::chrono::seconds kSettleTime{3};
    // Network changes and wake-ups never bring updates closer together than this: a flapping
    // link must not turn into a stream of requests.
    static constexpr std::chrono::seconds kEventSpacing{10};
    // An update that ran past the time of the next one is followed this long after it ended, not
    // at once: after a transfer that timed out on both hosts, say.
    static constexpr std::chrono::milliseconds kPauseAfterOverrun{500};
    // The worker's wait stands still while the machine sleeps, so however far off the next update
    // is, it looks at its clocks again after this much time awake: it notices a wake-up this soon
    // at the latest, and an idle worker wakes at most 8 times a minute.
    static constexpr std::chrono::milliseconds kLongestWait{7500};
    // Time asleep that grew by this much since the worker last looked means a wake-up; the
    // readings of the two clocks may differ by a tick of the coarser one.
    static constexpr std::chrono::seconds kNoticedSleep{1};

    explicit UpdateSchedule(TimePoint start) : m_regularDue(start) {}

    TimePoint NextDue() const;
    // Until when a worker that looks at `now` waits: the next update, or sooner, its longest wait.
    TimePoint NextLook(TimePoint now) const;
    // An update begins at `at`: it serves every catch-up due by then. Those asked for while it
    // runs are kept for after it.
    void Begin(TimePoint at);
    // The update begun last ended at `end`; the service's interval counts from its beginning.
    void Done(int intervalSeconds, TimePoint end);
    // A catch-up asked for at `at`. A pending one is never put off by more of them. True when
    // none of its kind was pending.
    bool CatchUp(CatchUpReason reason, TimePoint at);
    // The worker found at `at` that the machine had slept. What fell due meanwhile, or would
    // before the network has settled, is made once it has; the wake-up's own catch-up that
    // follows asks for that same update.
    void Woke(TimePoint at);

private:
    std::optional<TimePoint> m_lastUpdate;
    TimePoint m_regularDue;
    // The earliest time each pending catch-up may be made, before the spacing after the last
    // update is applied.
    std::optional<TimePoint> m_requestFrom;
    std::optional<TimePoint> m_settledFrom;
    std::optional<TimePoint> m_wokeAt;
};

} // namespace morvex
