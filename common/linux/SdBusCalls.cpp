/*
 * Forwards a small set of sd-bus calls through function pointers looked up in libsystemd at run
 * time. The first wrapper that runs fills the one shared table through Library(); later ones only
 * read it. Each wrapper tests its pointer, then passes its arguments on, adding the fixed ones
 * such as type strings.
 */
#include "common/linux/SdBusCalls.h"

#include "common/linux/Libsystemd.h"

#include <cerrno>

namespace morvex {
namespace {

class SdBus {
public:
    SdBus() {
        FindInLibsystemd(openSystem, "sd_bus_open_system");
        FindInLibsystemd(addMatch, "sd_bus_add_match_async");
        FindInLibsystemd(callAsync, "sd_bus_call_method_async");
        FindInLibsystemd(getFd, "sd_bus_get_fd");
        FindInLibsystemd(getEvents, "sd_bus_get_events");
        FindInLibsystemd(getTimeout, "sd_bus_get_timeout");
        FindInLibsystemd(process, "sd_bus_process");
        FindInLibsystemd(read, "sd_bus_message_read");
        FindInLibsystemd(getSender, "sd_bus_message_get_sender");
        FindInLibsystemd(isError, "sd_bus_message_is_method_error");
        FindInLibsystemd(getError, "sd_bus_message_get_error");
        FindInLibsystemd(slotUnref, "sd_bus_slot_unref");
        FindInLibsystemd(closeUnref, "sd_bus_close_unref");
    }
    SdBus(const SdBus&) = delete;
    SdBus& operator=(const SdBus&) = delete;

    // decltype does not evaluate its operand, so the header supplies the exact signature without
    // the program needing the symbol at link time. A pointer the lookup does not set stays
    // nullptr, which the wrappers test for.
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
};

// The static is built once, even when threads race for the first call. The lookup is not repeated:
// a function missing then stays missing for the rest of the run.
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
    // Success here means only that the request was accepted for sending; the bus's answer comes
    // later, while ProcessBus runs.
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
    // With nullptr the processed message is not handed back, so messages are seen only by the
    // registered callbacks. A positive result means something was done and more may wait; 0 means
    // nothing is left.
    return call ? call(bus, nullptr) : -ENOSYS;
}

int ReadBusBoolean(sd_bus_message* message, int* value) {
    const auto call = Library().read;
    // sd-bus stores a "b" as a whole int, so a pointer to a C++ bool would be written past its
    // end.
    return call ? call(message, "b", value) : -ENOSYS;
}

int ReadBusString(sd_bus_message* message, const char** value) {
    const auto call = Library().read;
    // The string stays inside the message: it must be neither freed nor used after the message is
    // gone.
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
    // -ENOSYS is nonzero, so callers must test for > 0 and not for truth.
    return call ? call(message, name) : -ENOSYS;
}

const char* BusErrorText(sd_bus_message* message) {
    const auto call = Library().getError;
    const sd_bus_error* error = call ? call(message) : nullptr;
    // A message without an error and an error without a text both give "", so the result can be
    // appended to a string unchecked.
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
