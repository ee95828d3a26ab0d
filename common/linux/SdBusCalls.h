#pragma once

#include <systemd/sd-bus.h>

#include <cstdint>

namespace morvex {

// libsystemd's sd-bus calls that the wake-up watch makes, the library loaded the first time one is
// made: a run that makes none loads neither it nor the libraries it brings. Each returns what
// libsystemd's does, or -ENOSYS (nullptr, nothing) when the library or the call is missing.

// sd_bus_open_system: connects and sends the authentication without waiting for an answer.
int OpenSystemBus(sd_bus** bus);
// sd_bus_add_match_async with sd-bus's own install callback (a refused rule ends the connection).
int AddBusMatch(sd_bus* bus, sd_bus_slot** slot, const char* rule,
                sd_bus_message_handler_t callback, void* userdata);
// sd_bus_call_method_async of the bus's GetNameOwner(name).
int AskNameOwner(sd_bus* bus, sd_bus_slot** slot, const char* name,
                 sd_bus_message_handler_t callback, void* userdata);
int BusFd(sd_bus* bus);
int BusEvents(sd_bus* bus);
int BusTimeout(sd_bus* bus, std::uint64_t* usec);
int ProcessBus(sd_bus* bus);
// sd_bus_message_read of one boolean ("b"), one string ("s"), three strings ("sss").
int ReadBusBoolean(sd_bus_message* message, int* value);
int ReadBusString(sd_bus_message* message, const char** value);
int ReadBusStrings(sd_bus_message* message, const char** first, const char** second,
                   const char** third);
// sd_bus_message_get_sender; nullptr when the message has none.
const char* BusMessageSender(sd_bus_message* message);
// sd_bus_message_is_method_error(message, name): positive when it is that error (any, for
// nullptr).
int IsBusError(sd_bus_message* message, const char* name);
// The error's text; empty when there is none.
const char* BusErrorText(sd_bus_message* message);
void ReleaseBusSlot(sd_bus_slot* slot);
// sd_bus_close_unref: closes without flushing, which would wait for a bus that does not answer.
void CloseBus(sd_bus* bus);

} // namespace morvex
