/*
 * Sends lines to syslog through one sink built on first use. The "%s" keeps percent signs in a
 * line from being read as format directives.
 */
#include "common/SystemDebugSink.h"

#include <syslog.h>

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

} // namespace

DebugSink& SystemDebugSink() {
    static SyslogDebugSink sink;
    return sink;
}

} // namespace morvex
