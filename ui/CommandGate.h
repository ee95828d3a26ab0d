#pragma once

#include <deque>
#include <functional>

namespace morvex {

// Holds back the window's commands while its settings are being read or stored. The keyring is
// waited for in a local event loop that keeps user input out, but timers and whatever arrives
// over D-Bus (a StatusNotifierItem tray's menu, an accessibility action) still run there: without
// the gate the hourly query could start in the middle of the Start steps, or the tray's exit end
// the program between the token's store and the host name's.
class CommandGate {
public:
    using Command = std::function<void()>;

    // Runs `command` now, or, while settings work is under way, once it has finished, in the order
    // the commands were asked for.
    void Run(Command command);
    // Runs `work` with the gate closed, then the commands that were held back meanwhile.
    void WhileBusy(const std::function<void()>& work);

    bool Busy() const { return m_busy > 0; }

private:
    int m_busy = 0;
    std::deque<Command> m_waiting;
};

} // namespace morvex
