#include "ui/CommandGate.h"

#include <utility>

namespace morvex {

void CommandGate::Run(Command command) {
    if (Busy()) {
        m_waiting.push_back(std::move(command));
        return;
    }
    command();
}

void CommandGate::WhileBusy(const std::function<void()>& work) {
    ++m_busy;
    work();
    --m_busy;
    // A command let through may close the gate again (a Start stores the settings); those asked
    // for meanwhile then wait behind it.
    while (!Busy() && !m_waiting.empty()) {
        const Command next = std::move(m_waiting.front());
        m_waiting.pop_front();
        next();
    }
}

} // namespace morvex
