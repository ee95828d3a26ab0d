/*
 * Checks faults and hands them out in order, each entry serving a set number of requests.
 */
#include "standin/FaultQueue.h"

#include <algorithm>

namespace morvex::standin {

std::string FaultProblem(const Fault& fault) {
    if (fault.status < 100 || fault.status > 599) {
        return "status must be between 100 and 599";
    }
    if (fault.delay.count() < 0) {
        return "delay must not be negative";
    }
    if (fault.pieces < 1) {
        return "pieces must be at least 1";
    }
    return {};
}

// A count of zero or less is dropped here: Take removes an entry only when its count reaches
// exactly 0.
void FaultQueue::Push(const Fault& fault, int count, std::string listener) {
    if (count > 0) {
        m_entries.push_back({fault, count, std::move(listener)});
    }
}

std::optional<Fault> FaultQueue::Take(std::string_view listener) {
    // Entries for other listeners are skipped and keep their place, so the match need not be the
    // front one.
    const auto entry = std::ranges::find_if(m_entries, [listener](const Entry& candidate) {
        return candidate.listener.empty() || candidate.listener == listener;
    });
    if (entry == m_entries.end()) {
        return std::nullopt;
    }
    // Copied first, because erasing destroys the entry.
    Fault fault = entry->fault;
    if (--entry->remaining == 0) {
        m_entries.erase(entry);
    }
    return fault;
}

void FaultQueue::Clear() {
    m_entries.clear();
}

} // namespace morvex::standin
