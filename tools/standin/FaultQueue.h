#pragma once

#include "standin/StandInService.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace morvex::standin {

// Why `fault` cannot be served, or empty when it can.
std::string FaultProblem(const Fault& fault);

// Injected faults in the order given. Not thread-safe: the service guards it with its mutex.
class FaultQueue {
public:
    void Push(const Fault& fault, int count, std::string listener);
    // Uses up one request of the first fault that applies to `listener`.
    std::optional<Fault> Take(std::string_view listener);
    void Clear();

private:
    struct Entry {
        Fault fault;
        int remaining = 0;
        std::string listener; // empty: any listener
    };
    std::deque<Entry> m_entries;
};

} // namespace morvex::standin
