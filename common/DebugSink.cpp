/*
 * Keeps one process-wide pointer to the installed sink, null standing for the system's. Each scope
 * remembers the pointer it replaced, so nested scopes must end in reverse order.
 */
#include "common/DebugSink.h"

#include "common/SystemDebugSink.h"

#include <atomic>

namespace morvex {
namespace {

std::atomic<DebugSink*> g_installed{nullptr};

} // namespace

DebugSink& CurrentDebugSink() {
    DebugSink* const installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : SystemDebugSink();
}

ScopedDebugSink::ScopedDebugSink(DebugSink& sink)
    : m_previous(g_installed.exchange(&sink, std::memory_order_acq_rel)) {}

ScopedDebugSink::~ScopedDebugSink() {
    g_installed.store(m_previous, std::memory_order_release);
}

} // namespace morvex
