#pragma once

#include "service/DisplayHandOver.h"
#include "win32/WindowCallQueue.h"

#include <windows.h>

#include <functional>

namespace morvex {

// The window's side of the display hand-over: a change asked for on the window's thread is applied
// at once; one asked for on any other thread (the update worker) is queued for the window's thread
// (WindowCallQueue) and applied there in order, and the caller goes on at once.
class DisplayBridge final : public DisplayHandOver {
public:
    using Apply = std::function<void(const DisplayChange&)>;

    // `windowThread`: the id of the thread that owns the window `queue` posts to.
    DisplayBridge(WindowCallQueue& queue, DWORD windowThread, Apply apply);

    void HandOver(DisplayChange change) override;

private:
    WindowCallQueue& m_queue;
    DWORD m_windowThread;
    Apply m_apply;
};

} // namespace morvex
