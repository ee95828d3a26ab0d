#pragma once

#include <deque>
#include <functional>

class QObject;

namespace morvex {

// Holds back the window's commands while the settings store waits for the keyring. That wait runs
// a local event loop that keeps user input out, but timers and whatever arrives over D-Bus (a
// StatusNotifierItem tray's menu, an accessibility action) still run there: without the gate the
// hourly query could start in the middle of the Start steps, or the tray's exit end the program
// between the token's store and the host name's.
//
// The gate is closed only for the store's own waits. What was held back runs, in order, on the
// next turn of the window's event loop: after the step that stored the settings, or at once when
// that step opens a message box, which is such a turn too.
class CommandGate {
public:
    using Command = std::function<void()>;

    // `window` owns the gate; the held commands run on its thread, and not once it has gone.
    explicit CommandGate(QObject& window) : m_window(window) {}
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

    QObject& m_window;
    int m_busy = 0;
    bool m_scheduled = false;
    std::deque<Command> m_waiting;
};

} // namespace morvex
