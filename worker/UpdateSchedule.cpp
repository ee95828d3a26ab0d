#include "worker/UpdateSchedule.h"

#include <algorithm>
#include <cstdint>

namespace morvex {
namespace {

using TimePoint = UpdateSchedule::TimePoint;

// The time a catch-up from `from` is made: no sooner than `spacing` after the last update.
TimePoint Spaced(TimePoint from, const std::optional<TimePoint>& lastUpdate,
                 TimePoint::duration spacing) {
    return lastUpdate ? std::max(from, *lastUpdate + spacing) : from;
}

bool Keep(std::optional<TimePoint>& pending, TimePoint from) {
    if (pending) {
        pending = std::min(*pending, from);
        return false;
    }
    pending = from;
    return true;
}

void PutOff(std::optional<TimePoint>& pending, TimePoint to) {
    if (pending) {
        pending = std::max(*pending, to);
    }
}

void ServeIfDue(std::optional<TimePoint>& pending, TimePoint at) {
    if (pending && *pending <= at) {
        pending.reset();
    }
}

} // namespace

TimePoint UpdateSchedule::NextDue() const {
    TimePoint due = m_regularDue;
    if (m_requestFrom) {
        due = std::min(due, Spaced(*m_requestFrom, m_lastUpdate, kShortestInterval));
    }
    if (m_settledFrom) {
        due = std::min(due, Spaced(*m_settledFrom, m_lastUpdate, kEventSpacing));
    }
    return due;
}

TimePoint UpdateSchedule::NextLook(TimePoint now) const {
    return std::min(NextDue(), now + kLongestWait);
}

void UpdateSchedule::Begin(TimePoint at) {
    m_lastUpdate = at;
    // A catch-up still settling is owed after this update: its network may not be up yet.
    ServeIfDue(m_requestFrom, at);
    ServeIfDue(m_settledFrom, at);
}

void UpdateSchedule::Done(int intervalSeconds, TimePoint end) {
    const TimePoint due =
        *m_lastUpdate + std::max<TimePoint::duration>(
                            std::chrono::nanoseconds(std::int64_t{intervalSeconds} * 1'000'000'000),
                            kShortestInterval);
    m_regularDue = std::max(due, end + kPauseAfterOverrun);
}

bool UpdateSchedule::CatchUp(CatchUpReason reason, TimePoint at) {
    switch (reason) {
    case CatchUpReason::kRequest:
        return Keep(m_requestFrom, at);
    case CatchUpReason::kNetworkChange:
        return Keep(m_settledFrom, at + kSettleTime);
    case CatchUpReason::kResume:
        // The system's word of a wake-up comes moments after it, and the worker may have noticed
        // it first, up to its longest wait after it: within the events' spacing of that, it is
        // the same wake-up, whose update waits for the network from the moment it was noticed.
        if (m_wokeAt && at <= *m_wokeAt + kEventSpacing) {
            const TimePoint from = *m_wokeAt + kSettleTime;
            // Made already when that update has begun.
            return !(m_lastUpdate && *m_lastUpdate >= from) && Keep(m_settledFrom, from);
        }
        return Keep(m_settledFrom, at + kSettleTime);
    }
    return false;
}

void UpdateSchedule::Woke(TimePoint at) {
    m_wokeAt = at;
    const TimePoint settled = at + kSettleTime;
    m_regularDue = std::max(m_regularDue, settled);
    PutOff(m_requestFrom, settled);
    PutOff(m_settledFrom, settled);
}

} // namespace morvex
