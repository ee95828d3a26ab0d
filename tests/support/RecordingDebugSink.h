#pragma once

#include "common/DebugSink.h"

#include <mutex>
#include <string>
#include <vector>

namespace morvex::testing {

// Keeps every diagnostic line written while it is installed, in order.
class RecordingDebugSink final : public DebugSink {
public:
    RecordingDebugSink() : m_scope(*this) {}

    void Write(std::string_view line) override {
        const std::lock_guard guard(m_mutex);
        m_lines.emplace_back(line);
    }

    std::vector<std::string> Lines() const {
        const std::lock_guard guard(m_mutex);
        return m_lines;
    }

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
    ScopedDebugSink m_scope;
};

} // namespace morvex::testing
