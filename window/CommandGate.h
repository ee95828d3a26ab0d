#pragma once

#include <deque>
#include <functional>
#include <utility>

namespace morvex {

// Holds back the window's commands while the settings store waits. On Linux that wait (for the
// keyring) runs a local event loop that keeps user input out, but timers and whatever arrives over
// D-Bus (a StatusNotifierItem tray's menu, an accessibility action) still run there: without the
// gate the hourly query could start in the middle of the Start steps, or the tray's exit end the
// program between the token's store and the host name's. A store that never waits (the registry)
// lets nothing in while it runs, so there the gate never holds anything back.
//
// The gate is closed only for the store's own waits. What was held back runs, in order, on the
// next turn of the window's event loop: after the step that stored the settings, or at once when
// that step opens a message box, which is such a turn too.
class CommandGate {
public:
    using Command = std::function<void()>;
    // Runs a function on the window's thread at the next turn of its event loop, and not once the
    // window has gone (WindowSurface::PostToNextTurn).
    using NextTurn = std::function<void(Command)>;

    explicit CommandGate(NextTurn nextTurn) : m_nextTurn(std::move(nextTurn)) {}
    CommandGate(const CommandGate&) = delete;
    CommandGate& operator=(const CommandGate&) = delete;

    // Runs `command` now, or, while the gate is closed or commands held back before it still wait,
    // after them.
    void Run(Command command);
    // Runs `work` (a call of the settings store) with the gate closed. The gate opens again
    // however `work` ends, a throw included.
    void WhileBusy(const std::function<void()>& work);

    bool Busy() const { return m_busy > 0; }

private:
    // Closes the gate for its lifetime; on leaving, schedules what was held back.
    class Closed {
    public:
        explicit Closed(CommandGate& gate) : m_gate(gate) { ++m_gate.m_busy; }
        ~Closed() {
            --m_gate.m_busy;
            m_gate.ScheduleHeldCommands();
        }
        Closed(const Closed&) = delete;
        Closed& operator=(const Closed&) = delete;

    private:
        CommandGate& m_gate;
    };

    void ScheduleHeldCommands();
    void RunHeldCommands();

    NextTurn m_nextTurn;
    int m_busy = 0;
    bool m_scheduled = false;
    std::deque<Command> m_waiting;
};

} // namespace morvex
