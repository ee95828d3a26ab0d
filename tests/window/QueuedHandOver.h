#pragma once

#include "service/DisplayHandOver.h"

#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

namespace morvex::testing {

// Stands in for a toolkit's display hand-over (ui/DisplayBridge): a change asked for on the test's
// thread is applied at once; one asked for on any other thread (the worker's) waits, in order,
// until the test delivers it on its own thread, as a toolkit's event loop would.
class QueuedHandOver final : public DisplayHandOver {
public:
    using Apply = std::function<void(const DisplayChange&)>;

    explicit QueuedHandOver(Apply apply) : m_apply(std::move(apply)) {}

    void HandOver(DisplayChange change) override {
        if (std::this_thread::get_id() == m_windowThread) {
            m_apply(change);
            return;
        }
        const std::lock_guard guard(m_mutex);
        m_waiting.push_back(std::move(change));
    }

    // Applies what waits, on the calling (the test's) thread.
    void Deliver() {
        std::vector<DisplayChange> waiting;
        {
            const std::lock_guard guard(m_mutex);
            waiting.swap(m_waiting);
        }
        for (const DisplayChange& change : waiting) {
            m_apply(change);
        }
    }

private:
    Apply m_apply;
    const std::thread::id m_windowThread = std::this_thread::get_id();
    std::mutex m_mutex;
    std::vector<DisplayChange> m_waiting;
};

} // namespace morvex::testing
