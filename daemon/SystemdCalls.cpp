#include "daemon/SystemdCalls.h"

// The journal's fields are the entry's own, without the source file and line that sent it.
#define SD_JOURNAL_SUPPRESS_LOCATION
#include <dlfcn.h>
#include <systemd/sd-daemon.h>
#include <systemd/sd-journal.h>

#include <cerrno>

namespace morvex::daemon {
namespace {

class Systemd {
public:
    Systemd() : m_library(dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL)) {
        if (m_library != nullptr) {
            Find(m_notify, "sd_notify");
            Find(m_sendv, "sd_journal_sendv");
            Find(m_openSystem, "sd_bus_open_system");
            Find(m_matchSignal, "sd_bus_match_signal");
            Find(m_getFd, "sd_bus_get_fd");
            Find(m_getEvents, "sd_bus_get_events");
            Find(m_getTimeout, "sd_bus_get_timeout");
            Find(m_process, "sd_bus_process");
            Find(m_read, "sd_bus_message_read");
            Find(m_slotUnref, "sd_bus_slot_unref");
            Find(m_closeUnref, "sd_bus_flush_close_unref");
        }
    }
    // The library stays loaded until the process ends: another thread may be inside a call.
    Systemd(const Systemd&) = delete;
    Systemd& operator=(const Systemd&) = delete;

    int Notify(const char* state) const { return m_notify ? m_notify(0, state) : -ENOSYS; }
    int Send(const iovec* fields, int count) const {
        return m_sendv ? m_sendv(fields, count) : -ENOSYS;
    }
    int OpenSystem(sd_bus** bus) const { return m_openSystem ? m_openSystem(bus) : -ENOSYS; }
    int MatchSignal(sd_bus* bus, sd_bus_slot** slot, const char* sender, const char* path,
                    const char* interface, const char* member, sd_bus_message_handler_t callback,
                    void* userdata) const {
        return m_matchSignal
                   ? m_matchSignal(bus, slot, sender, path, interface, member, callback, userdata)
                   : -ENOSYS;
    }
    int GetFd(sd_bus* bus) const { return m_getFd ? m_getFd(bus) : -ENOSYS; }
    int GetEvents(sd_bus* bus) const { return m_getEvents ? m_getEvents(bus) : -ENOSYS; }
    int GetTimeout(sd_bus* bus, std::uint64_t* usec) const {
        return m_getTimeout ? m_getTimeout(bus, usec) : -ENOSYS;
    }
    int Process(sd_bus* bus) const { return m_process ? m_process(bus, nullptr) : -ENOSYS; }
    int ReadBoolean(sd_bus_message* message, int* value) const {
        return m_read ? m_read(message, "b", value) : -ENOSYS;
    }
    void SlotUnref(sd_bus_slot* slot) const {
        if (m_slotUnref) {
            m_slotUnref(slot);
        }
    }
    void CloseUnref(sd_bus* bus) const {
        if (m_closeUnref) {
            m_closeUnref(bus);
        }
    }

private:
    template <typename Function>
    void Find(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(dlsym(m_library, name));
    }

    void* m_library;
    decltype(&sd_notify) m_notify = nullptr;
    decltype(&sd_journal_sendv) m_sendv = nullptr;
    decltype(&sd_bus_open_system) m_openSystem = nullptr;
    decltype(&sd_bus_match_signal) m_matchSignal = nullptr;
    decltype(&sd_bus_get_fd) m_getFd = nullptr;
    decltype(&sd_bus_get_events) m_getEvents = nullptr;
    decltype(&sd_bus_get_timeout) m_getTimeout = nullptr;
    decltype(&sd_bus_process) m_process = nullptr;
    decltype(&sd_bus_message_read) m_read = nullptr;
    decltype(&sd_bus_slot_unref) m_slotUnref = nullptr;
    decltype(&sd_bus_flush_close_unref) m_closeUnref = nullptr;
};

const Systemd& Library() {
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

int OpenSystemBus(sd_bus** bus) {
    return Library().OpenSystem(bus);
}

int MatchBusSignal(sd_bus* bus, sd_bus_slot** slot, const char* sender, const char* path,
                   const char* interface, const char* member, sd_bus_message_handler_t callback,
                   void* userdata) {
    return Library().MatchSignal(bus, slot, sender, path, interface, member, callback, userdata);
}

int BusFd(sd_bus* bus) {
    return Library().GetFd(bus);
}

int BusEvents(sd_bus* bus) {
    return Library().GetEvents(bus);
}

int BusTimeout(sd_bus* bus, std::uint64_t* usec) {
    return Library().GetTimeout(bus, usec);
}

int ProcessBus(sd_bus* bus) {
    return Library().Process(bus);
}

int ReadBusBoolean(sd_bus_message* message, int* value) {
    return Library().ReadBoolean(message, value);
}

void ReleaseBusSlot(sd_bus_slot* slot) {
    Library().SlotUnref(slot);
}

void CloseBus(sd_bus* bus) {
    Library().CloseUnref(bus);
}

} // namespace morvex::daemon
