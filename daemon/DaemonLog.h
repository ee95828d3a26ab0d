#pragma once

#include "common/DebugSink.h"

#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::daemon {

// One structured field of a log entry: NAME (upper case, digits, underscores) and its value.
struct LogField {
    std::string name;
    std::string value;
};

// The daemon's log. Under systemd, whose journal takes the daemon's standard error (it names that
// stream in $JOURNAL_STREAM), each entry goes to the journal with its fields, identifier
// "morvexd", its message made one clean line (OneLine), the fields as given; elsewhere (a terminal,
// cron, the tests), and whenever the journal does not take an entry, it is one line on standard
// error: "morvexd: MESSAGE  [NAME=value ...]". Thread-safe.
class DaemonLog {
public:
    DaemonLog();

    // `priority` is syslog's (LOG_INFO, LOG_WARNING, ...).
    void Write(int priority, std::string_view message, const std::vector<LogField>& fields = {});
    bool ToJournal() const { return m_journal; }

private:
    std::mutex m_mutex;
    bool m_journal;
};

// The debug channel of the core written to the log at LOG_DEBUG (installed with --debug).
class DebugToLog final : public DebugSink {
public:
    explicit DebugToLog(DaemonLog& log) : m_log(log), m_scope(*this) {}
    void Write(std::string_view line) override;

private:
    DaemonLog& m_log;
    ScopedDebugSink m_scope;
};

// Drops the debug channel's lines (the daemon without --debug).
class DebugDropped final : public DebugSink {
public:
    DebugDropped() : m_scope(*this) {}
    void Write(std::string_view) override {}

private:
    ScopedDebugSink m_scope;
};

} // namespace morvex::daemon
