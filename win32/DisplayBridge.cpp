#include "win32/DisplayBridge.h"

#include <utility>

namespace morvex {

DisplayBridge::DisplayBridge(WindowCallQueue& queue, DWORD windowThread, Apply apply)
    : m_queue(queue), m_windowThread(windowThread), m_apply(std::move(apply)) {}

void DisplayBridge::HandOver(DisplayChange change) {
    if (GetCurrentThreadId() == m_windowThread) {
        m_apply(change);
        return;
    }
    m_queue.Post([this, change = std::move(change)] { m_apply(change); });
}

} // namespace morvex
