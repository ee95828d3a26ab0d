#pragma once

#include "service/DisplayHandOver.h"

#include <mutex>
#include <optional>
#include <vector>

namespace morvex::testing {

// Keeps every display change asked for, in order, from any thread.
class RecordingDisplay final : public DisplayHandOver {
public:
    void HandOver(DisplayChange change) override {
        const std::lock_guard guard(m_mutex);
        m_changes.push_back(std::move(change));
    }

    std::vector<DisplayChange> Changes() const {
        const std::lock_guard guard(m_mutex);
        return m_changes;
    }

    // The last change asked for `control`, if any.
    std::optional<DisplayText> Last(int control) const {
        const std::lock_guard guard(m_mutex);
        for (auto it = m_changes.rbegin(); it != m_changes.rend(); ++it) {
            if (it->control == control) {
                return it->text;
            }
        }
        return std::nullopt;
    }

    void Clear() {
        const std::lock_guard guard(m_mutex);
        m_changes.clear();
    }

private:
    mutable std::mutex m_mutex;
    std::vector<DisplayChange> m_changes;
};

} // namespace morvex::testing
