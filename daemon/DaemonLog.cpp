/*
 * Writes each entry either as NAME=value records to the systemd journal or as one line of text on
 * standard error. The choice is made once, at construction; an entry the journal does not take
 * falls through to the text form. One mutex covers both ways, so entries from several threads do
 * not interleave.
 */
#include "daemon/DaemonLog.h"

#include "daemon/OneLine.h"
#include "daemon/SystemdCalls.h"

#include <sys/stat.h>
#include <sys/uio.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace morvex::daemon {
namespace {

// True when standard error is the stream that systemd named in $JOURNAL_STREAM ("DEVICE:INODE").
bool StandardErrorIsTheJournal() {
    const char* named = std::getenv("JOURNAL_STREAM");
    struct stat status {};
    if (named == nullptr || fstat(STDERR_FILENO, &status) != 0) {
        return false;
    }
    unsigned long long device = 0;
    unsigned long long inode = 0;
    if (std::sscanf(named, "%llu:%llu", &device, &inode) != 2) {
        return false;
    }
    // A child process inherits the variable even when its standard error was redirected, so its
    // presence alone proves nothing. "8:1234" matches only st_dev 8 with st_ino 1234.
    return device == status.st_dev && inode == status.st_ino;
}

} // namespace

DaemonLog::DaemonLog() : m_journal(StandardErrorIsTheJournal()) {}

void DaemonLog::Write(int priority, std::string_view message, const std::vector<LogField>& fields) {
    const std::lock_guard guard(m_mutex);
    if (m_journal) {
        std::vector<std::string> texts{"MESSAGE=" + OneLine(message),
                                       "PRIORITY=" + std::to_string(priority),
                                       "SYSLOG_IDENTIFIER=morvexd"};
        for (const LogField& field : fields) {
            texts.push_back(field.name + "=" + field.value);
        }
        // Each iovec only points into texts, so that vector must be complete before this loop and
        // stay untouched until the send returns.
        std::vector<iovec> parts;
        for (std::string& text : texts) {
            parts.push_back({text.data(), text.size()});
        }
        if (SendToJournal(parts.data(), static_cast<int>(parts.size())) >= 0) {
            return;
        }
    }
    std::string line = "morvexd: " + OneLine(message);
    if (!fields.empty()) {
        line += "  [";
        for (std::size_t i = 0; i < fields.size(); ++i) {
            line += (i == 0 ? "" : " ") + fields[i].name + "=" + OneLine(fields[i].value);
        }
        line += "]";
    }
    line += "\n";
    std::fwrite(line.data(), 1, line.size(), stderr);
    std::fflush(stderr);
}

void DebugToLog::Write(std::string_view line) {
    m_log.Write(LOG_DEBUG, line);
}

} // namespace morvex::daemon
