#include "win32/WindowCallQueue.h"

#include <utility>

namespace morvex {

void WindowCallQueue::Attach(HWND window) {
    const std::lock_guard guard(m_mutex);
    m_window = window;
    m_wakePosted = false;
    if (m_window != nullptr && !m_calls.empty()) {
        m_wakePosted = PostMessageW(m_window, kMessage, 0, 0) != FALSE;
    }
}

void WindowCallQueue::Post(Call call) {
    const std::lock_guard guard(m_mutex);
    m_calls.push_back(std::move(call));
    if (!m_wakePosted && m_window != nullptr) {
        m_wakePosted = PostMessageW(m_window, kMessage, 0, 0) != FALSE;
    }
}

void WindowCallQueue::RunPosted() {
    std::unique_lock lock(m_mutex);
    m_wakePosted = false;
    while (!m_calls.empty() && m_window != nullptr) {
        const Call call = std::move(m_calls.front());
        m_calls.pop_front();
        // Unlocked while it runs: a call may post another, and other threads go on posting.
        lock.unlock();
        call();
        lock.lock();
    }
}

} // namespace morvex
