#include "daemon/ResumeWatch.h"

#include "daemon/SystemdCalls.h"

#include <cstdint>
#include <system_error>

namespace morvex::daemon {
namespace {

void ThrowIfFailed(int result, const char* what) {
    if (result < 0) {
        throw std::system_error(-result, std::generic_category(), what);
    }
}

} // namespace

void ResumeWatch::BusClose::operator()(sd_bus* bus) const {
    CloseBus(bus);
}

void ResumeWatch::SlotRelease::operator()(sd_bus_slot* slot) const {
    ReleaseBusSlot(slot);
}

ResumeWatch::ResumeWatch() {
    sd_bus* bus = nullptr;
    ThrowIfFailed(OpenSystemBus(&bus), "system bus");
    m_bus.reset(bus);
    sd_bus_slot* match = nullptr;
    // Only logind's own word counts: the sender is matched by its well-known name.
    ThrowIfFailed(MatchBusSignal(m_bus.get(), &match, "org.freedesktop.login1",
                                 "/org/freedesktop/login1", "org.freedesktop.login1.Manager",
                                 "PrepareForSleep", &ResumeWatch::OnPrepareForSleep, this),
                  "system bus: subscribing to logind's PrepareForSleep");
    m_match.reset(match);
    // Whatever came with the connection's set-up is read before the first poll.
    Process();
}

int ResumeWatch::Fd() const {
    return BusFd(m_bus.get());
}

short ResumeWatch::Events() const {
    const int events = BusEvents(m_bus.get());
    return static_cast<short>(events < 0 ? 0 : events);
}

std::optional<std::chrono::steady_clock::time_point> ResumeWatch::Deadline() const {
    std::uint64_t usec = 0;
    if (BusTimeout(m_bus.get(), &usec) < 0 || usec == UINT64_MAX) {
        return std::nullopt;
    }
    // sd-bus counts on CLOCK_MONOTONIC, as the steady clock does on Linux.
    return std::chrono::steady_clock::time_point(std::chrono::microseconds(usec));
}

bool ResumeWatch::Process() {
    for (;;) {
        const int result = ProcessBus(m_bus.get());
        ThrowIfFailed(result, "system bus");
        if (result == 0) {
            break;
        }
    }
    const bool resumed = m_resumed;
    m_resumed = false;
    return resumed;
}

int ResumeWatch::OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error*) {
    int sleeping = 0;
    if (ReadBusBoolean(message, &sleeping) >= 0 && sleeping == 0) {
        static_cast<ResumeWatch*>(self)->m_resumed = true;
    }
    return 0;
}

} // namespace morvex::daemon
