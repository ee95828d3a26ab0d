#include "common/DebugSink.h"

#include <syslog.h>

#include <atomic>
#include <mutex>
#include <string>

namespace morvex {
namespace {

class SyslogDebugSink final : public DebugSink {
public:
    void Write(std::string_view line) override {
        static std::once_flag opened;
        std::call_once(opened, [] { openlog("morvex", LOG_PID, LOG_USER); });
        const std::string text(line);
        syslog(LOG_DEBUG, "%s", text.c_str());
    }
};

SyslogDebugSink& DefaultSink() {
    static SyslogDebugSink sink;
    return sink;
}

std::atomic<DebugSink*> g_installed{nullptr};

} // namespace

DebugSink& CurrentDebugSink() {
    DebugSink* const installed = g_installed.load(std::memory_order_acquire);
    return installed != nullptr ? *installed : DefaultSink();
}

ScopedDebugSink::ScopedDebugSink(DebugSink& sink)
    : m_previous(g_installed.exchange(&sink, std::memory_order_acq_rel)) {}

ScopedDebugSink::~ScopedDebugSink() {
    g_installed.store(m_previous, std::memory_order_release);
}

} // namespace morvex
