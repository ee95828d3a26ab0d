#include "win32/WindowCallQueue.h"

#include <utility>

namespace morvex {

void WindowCallQueue::Attach(HWND window) {
    const std::lock_guard guard(m_mutex);
    if (m_closed) {
        return;
    }
    m_window = window;
    if (m_window != nullptr && !m_calls.empty() && !m_wakePosted) {
        m_wakePosted = PostMessageW(m_window, kMessage, 0, 0) != FALSE;
    }
}

void WindowCallQueue::Close() {
    std::deque<Call> dropped;
    {
        const std::lock_guard guard(m_mutex);
        m_closed = true;
        m_window = nullptr;
        dropped.swap(m_calls);
    }
    // Destroyed unlocked: what a call holds may post again, and is refused.
}

bool WindowCallQueue::Post(Call call) {
    const std::lock_guard guard(m_mutex);
    if (m_closed) {
        return false;
    }
    m_calls.push_back(std::move(call));
    if (!m_wakePosted && m_window != nullptr) {
        m_wakePosted = PostMessageW(m_window, kMessage, 0, 0) != FALSE;
    }
    return true;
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
