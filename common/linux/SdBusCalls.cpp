#include "common/linux/SdBusCalls.h"

#include <dlfcn.h>

#include <cerrno>

namespace morvex {
namespace {

class SdBus {
public:
    SdBus() : m_library(dlopen("libsystemd.so.0", RTLD_NOW | RTLD_LOCAL)) {
        if (m_library != nullptr) {
            Find(openSystem, "sd_bus_open_system");
            Find(addMatch, "sd_bus_add_match_async");
            Find(callAsync, "sd_bus_call_method_async");
            Find(getFd, "sd_bus_get_fd");
            Find(getEvents, "sd_bus_get_events");
            Find(getTimeout, "sd_bus_get_timeout");
            Find(process, "sd_bus_process");
            Find(read, "sd_bus_message_read");
            Find(getSender, "sd_bus_message_get_sender");
            Find(isError, "sd_bus_message_is_method_error");
            Find(getError, "sd_bus_message_get_error");
            Find(slotUnref, "sd_bus_slot_unref");
            Find(closeUnref, "sd_bus_close_unref");
        }
    }
    // The library stays loaded until the process ends: another thread may be inside a call.
    SdBus(const SdBus&) = delete;
    SdBus& operator=(const SdBus&) = delete;

    decltype(&sd_bus_open_system) openSystem = nullptr;
    decltype(&sd_bus_add_match_async) addMatch = nullptr;
    decltype(&sd_bus_call_method_async) callAsync = nullptr;
    decltype(&sd_bus_get_fd) getFd = nullptr;
    decltype(&sd_bus_get_events) getEvents = nullptr;
    decltype(&sd_bus_get_timeout) getTimeout = nullptr;
    decltype(&sd_bus_process) process = nullptr;
    decltype(&sd_bus_message_read) read = nullptr;
    decltype(&sd_bus_message_get_sender) getSender = nullptr;
    decltype(&sd_bus_message_is_method_error) isError = nullptr;
    decltype(&sd_bus_message_get_error) getError = nullptr;
    decltype(&sd_bus_slot_unref) slotUnref = nullptr;
    decltype(&sd_bus_close_unref) closeUnref = nullptr;

private:
    template <typename Function>
    void Find(Function*& function, const char* name) {
        function = reinterpret_cast<Function*>(dlsym(m_library, name));
    }

    void* m_library;
};

const SdBus& Library() {
    static const SdBus library;
    return library;
}

} // namespace

int OpenSystemBus(sd_bus** bus) {
    const auto call = Library().openSystem;
    return call ? call(bus) : -ENOSYS;
}

int AddBusMatch(sd_bus* bus, sd_bus_slot** slot, const char* rule,
                sd_bus_message_handler_t callback, void* userdata) {
    const auto call = Library().addMatch;
    return call ? call(bus, slot, rule, callback, nullptr, userdata) : -ENOSYS;
}

int AskNameOwner(sd_bus* bus, sd_bus_slot** slot, const char* name,
                 sd_bus_message_handler_t callback, void* userdata) {
    const auto call = Library().callAsync;
    return call ? call(bus, slot, "org.freedesktop.DBus", "/org/freedesktop/DBus",
                       "org.freedesktop.DBus", "GetNameOwner", callback, userdata, "s", name)
                : -ENOSYS;
}

int BusFd(sd_bus* bus) {
    const auto call = Library().getFd;
    return call ? call(bus) : -ENOSYS;
}

int BusEvents(sd_bus* bus) {
    const auto call = Library().getEvents;
    return call ? call(bus) : -ENOSYS;
}

int BusTimeout(sd_bus* bus, std::uint64_t* usec) {
    const auto call = Library().getTimeout;
    return call ? call(bus, usec) : -ENOSYS;
}

int ProcessBus(sd_bus* bus) {
    const auto call = Library().process;
    return call ? call(bus, nullptr) : -ENOSYS;
}

int ReadBusBoolean(sd_bus_message* message, int* value) {
    const auto call = Library().read;
    return call ? call(message, "b", value) : -ENOSYS;
}

int ReadBusString(sd_bus_message* message, const char** value) {
    const auto call = Library().read;
    return call ? call(message, "s", value) : -ENOSYS;
}

int ReadBusStrings(sd_bus_message* message, const char** first, const char** second,
                   const char** third) {
    const auto call = Library().read;
    return call ? call(message, "sss", first, second, third) : -ENOSYS;
}

const char* BusMessageSender(sd_bus_message* message) {
    const auto call = Library().getSender;
    return call ? call(message) : nullptr;
}

int IsBusError(sd_bus_message* message, const char* name) {
    const auto call = Library().isError;
    return call ? call(message, name) : -ENOSYS;
}

const char* BusErrorText(sd_bus_message* message) {
    const auto call = Library().getError;
    const sd_bus_error* error = call ? call(message) : nullptr;
    return error != nullptr && error->message != nullptr ? error->message : "";
}

void ReleaseBusSlot(sd_bus_slot* slot) {
    if (const auto call = Library().slotUnref) {
        call(slot);
    }
}

void CloseBus(sd_bus* bus) {
    if (const auto call = Library().closeUnref) {
        call(bus);
    }
}

} // namespace morvex
