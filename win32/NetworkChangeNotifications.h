#pragma once

#include <functional>
#include <memory>

namespace morvex {

// The system's notices that a unicast address or a default route came or went
// (NotifyUnicastIpAddressChange, NotifyRouteChange2; which count: NetworkChangeFilter.h). They
// arrive on a thread of the system's, where `changed` is called: it must only hand the news on to
// the window's thread. Both are cancelled when the object ends, which waits for a notice still
// being delivered. A notice the system refuses to give is named once in the debug channel; the
// updates go on at the service's interval.
class NetworkChangeNotifications {
public:
    explicit NetworkChangeNotifications(std::function<void()> changed);
    NetworkChangeNotifications(const NetworkChangeNotifications&) = delete;
    NetworkChangeNotifications& operator=(const NetworkChangeNotifications&) = delete;

    // What the system calls on its thread, `context` being the object that registered.
    static void Deliver(void* context);

private:
    // A registration's handle (a HANDLE, kept apart from <windows.h>, which must not come before
    // Winsock 2 where the IP Helper is declared).
    struct Cancel {
        void operator()(void* registration) const;
    };
    using Registration = std::unique_ptr<void, Cancel>;

    const std::function<void()> m_changed;
    // Last: cancelled first, while m_changed is still there for a notice being delivered.
    Registration m_addresses;
    Registration m_routes;
};

} // namespace morvex
