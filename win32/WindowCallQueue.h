#pragma once

#include <windows.h>

#include <deque>
#include <functional>
#include <mutex>

namespace morvex {

// Calls handed to a window's thread from any thread: each is queued, and one posted message
// (kMessage) wakes the window, whose procedure runs what waits, in the order it was posted. The
// poster never waits for the window. Once the window is going the queue is closed for good: what
// still waits is dropped, and a later call is refused at once.
class WindowCallQueue {
public:
    static constexpr UINT kMessage = WM_APP + 2;
    using Call = std::function<void()>;

    WindowCallQueue() = default;
    WindowCallQueue(const WindowCallQueue&) = delete;
    WindowCallQueue& operator=(const WindowCallQueue&) = delete;

    // The window whose thread runs the calls, once it is made; calls posted before wait for it.
    // Nothing once the queue is closed.
    void Attach(HWND window);
    // When the window is being destroyed: drops what waits and refuses every later call.
    void Close();
    // Queues `call` for the window's thread; any thread. False, the call dropped, once closed.
    bool Post(Call call);
    // Runs what waits, on the window's thread, when the window receives kMessage.
    void RunPosted();

private:
    std::mutex m_mutex;
    std::deque<Call> m_calls;
    HWND m_window = nullptr;
    bool m_closed = false;
    bool m_wakePosted = false; // a kMessage is on its way: no second one is needed
};

} // namespace morvex
