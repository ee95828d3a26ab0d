#include "window/CommandGate.h"

#include <utility>

namespace morvex {

void CommandGate::Run(Command command) {
    if (!Busy() && m_waiting.empty()) {
        command();
        return;
    }
    m_waiting.push_back(std::move(command));
    ScheduleHeldCommands();
}

void CommandGate::WhileBusy(const std::function<void()>& work) {
    const Closed closed(*this);
    work();
}

void CommandGate::ScheduleHeldCommands() {
    if (Busy() || m_waiting.empty() || m_scheduled) {
        return;
    }
    m_scheduled = true;
    m_nextTurn([this] { RunHeldCommands(); });
}

void CommandGate::RunHeldCommands() {
    m_scheduled = false;
    // A command let through may close the gate again (a Start stores the settings); those behind
    // it then wait for the next turn.
    while (!Busy() && !m_waiting.empty()) {
        const Command next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
    }
}

} // namespace morvex
