/*
 * Forwards two libsystemd calls through function pointers looked up at run time. Both public
 * functions share one lookup object, made by whichever is called first.
 */
#include "daemon/SystemdCalls.h"

#include "common/linux/Libsystemd.h"

// The journal's fields are the entry's own, without the source file and line that sent it.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <systemd/sd-daemon.h>
#include <systemd/sd-journal.h>

#include <cerrno>

namespace morvex::daemon {
namespace {

class Systemd {
public:
    Systemd() {
        FindInLibsystemd(m_notify, "sd_notify");
        FindInLibsystemd(m_sendv, "sd_journal_sendv");
    }
    Systemd(const Systemd&) = delete;
    Systemd& operator=(const Systemd&) = delete;

    // The 0 keeps NOTIFY_SOCKET in the environment, so later calls still reach the service
    // manager.
    int Notify(const char* state) const { return m_notify ? m_notify(0, state) : -ENOSYS; }
    int Send(const iovec* fields, int count) const {
        return m_sendv ? m_sendv(fields, count) : -ENOSYS;
    }

private:
    decltype(&sd_notify) m_notify = nullptr;
    decltype(&sd_journal_sendv) m_sendv = nullptr;
};

const Systemd& Library() {
    // A local static is set up once, even with several threads calling; a failed lookup is not
    // tried again.
    static const Systemd systemd;
    return systemd;
}

} // namespace

int NotifyServiceManager(const char* state) {
    return Library().Notify(state);
}

int SendToJournal(const iovec* fields, int count) {
    return Library().Send(fields, count);
}

} // namespace morvex::daemon
