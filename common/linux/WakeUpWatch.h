#pragma once

#include "common/linux/LogindSender.h"

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace morvex {

// Tells when the machine woke up from sleep: logind's PrepareForSleep(false) on the system bus,
// through sd-bus (SdBusCalls). Nothing waits for the bus: the connection, its authentication and
// every question are answered inside Process(), which the owner's event loop calls when Fd() is
// ready for Events() or Deadline() has come. A bus that has not answered within kAnswerLimit is
// given up, so a bus that accepts the connection and never speaks costs one warning.
class WakeUpWatch {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::seconds kAnswerLimit{25};

    // Starts connecting to the system bus and asks for logind's signals and the name's owner.
    // Throws std::system_error when it cannot even start (no system bus, no libsystemd).
    WakeUpWatch();
    // The bus's callbacks refer to this object.
    WakeUpWatch(const WakeUpWatch&) = delete;
    WakeUpWatch& operator=(const WakeUpWatch&) = delete;

    int Fd() const;
    // What to poll Fd() for (POLLIN, and POLLOUT while something waits to be sent).
    short Events() const;
    // When Process() must run even if Fd() stays quiet: sd-bus's own timers, and the end of the
    // wait for the bus's first answer.
    std::optional<Clock::time_point> Deadline() const;

    // Handles whatever the connection has: how many times the machine woke up since the last call.
    // Throws std::system_error when the connection is lost, or when the bus has not answered
    // within kAnswerLimit. The debug channel tells who speaks for logind, and each change of it.
    int Process();

private:
    struct BusClose {
        void operator()(sd_bus* bus) const;
    };
    struct SlotRelease {
        void operator()(sd_bus_slot* slot) const;
    };
    using Slot = std::unique_ptr<sd_bus_slot, SlotRelease>;

    static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnNameOwnerChanged(sd_bus_message* message, void* self, sd_bus_error* error);
    static int OnNameOwner(sd_bus_message* message, void* self, sd_bus_error* error);
    void NewOwner(std::string_view owner);

    std::unique_ptr<sd_bus, BusClose> m_bus;
    // Released before the bus.
    Slot m_ownerMatch;
    Slot m_sleepMatch;
    Slot m_ownerCall;
    LogindSender m_logind;
    Clock::time_point m_answerBy;
    bool m_answered = false;
    int m_wakeUps = 0;
    std::string m_failure; // what went wrong inside a callback, for Process() to throw
};

} // namespace morvex
