#pragma once

#include <systemd/sd-bus.h>

#include <chrono>
#include <memory>
#include <optional>

namespace morvex::daemon {

// Tells when the machine woke up from sleep: logind's PrepareForSleep(false) on the system bus,
// through sd-bus (SystemdCalls). The main loop polls Fd() for Events() until Deadline() and calls
// Process() when either comes.
class ResumeWatch {
public:
    // Connects to the system bus and subscribes to the signal. Throws std::system_error when it
    // cannot (no system bus, no libsystemd).
    ResumeWatch();
    // The subscription refers to this object.
    ResumeWatch(const ResumeWatch&) = delete;
    ResumeWatch& operator=(const ResumeWatch&) = delete;

    int Fd() const;
    // What to poll Fd() for (POLLIN, and POLLOUT while something waits to be sent).
    short Events() const;
    // When the connection has something to do even if Fd() stays quiet; nothing while idle.
    std::optional<std::chrono::steady_clock::time_point> Deadline() const;
    // Handles whatever the connection has. True when the machine woke up since the last call.
    // Throws std::system_error when the connection is lost.
    bool Process();

private:
    struct BusClose {
        void operator()(sd_bus* bus) const;
    };
    struct SlotRelease {
        void operator()(sd_bus_slot* slot) const;
    };
    static int OnPrepareForSleep(sd_bus_message* message, void* self, sd_bus_error* error);

    std::unique_ptr<sd_bus, BusClose> m_bus;
    std::unique_ptr<sd_bus_slot, SlotRelease> m_match; // released before the bus
    bool m_resumed = false;
};

} // namespace morvex::daemon
