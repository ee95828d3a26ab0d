#pragma once

#include <sys/types.h>
#include <systemd/sd-bus.h>

#include <memory>
#include <string>
#include <vector>

namespace morvex::testing {

// A real dbus-daemon of the test's, in place of the system bus: it listens in `folder`, and its
// policy lets anyone own any name (org.freedesktop.login1 among them) and send signals. Point a
// program at it with DBUS_SYSTEM_BUS_ADDRESS=Address(). Ended when the object ends.
class PrivateSystemBus {
public:
    explicit PrivateSystemBus(const std::string& folder);
    ~PrivateSystemBus();
    PrivateSystemBus(const PrivateSystemBus&) = delete;
    PrivateSystemBus& operator=(const PrivateSystemBus&) = delete;

    const std::string& Address() const { return m_address; }

private:
    std::string m_address;
    pid_t m_pid = -1;
};

// A connection to a bus that sends logind's PrepareForSleep signal, as logind itself (owning its
// name) or as any other client.
class SleepSignalSender {
public:
    SleepSignalSender(const std::string& address, bool asLogind);

    // PrepareForSleep(sleeping) from /org/freedesktop/login1, flushed to the bus: to whoever
    // listens for it, or addressed to each other connection on the bus.
    void Send(bool sleeping);
    void SendToEach(bool sleeping);
    // NameOwnerChanged as the bus would send it, saying this connection now owns logind's name,
    // addressed to each other connection.
    void ClaimLogindToEach();
    // Takes logind's name, or gives it up.
    void TakeLogind();
    void ReleaseLogind();
    std::string UniqueName() const;

private:
    // The unique names on the bus but this connection's.
    std::vector<std::string> Others();

    struct Close {
        void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
    };
    std::unique_ptr<sd_bus, Close> m_bus;
};

} // namespace morvex::testing
