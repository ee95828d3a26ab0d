#pragma once

#include <sys/uio.h>
#include <systemd/sd-bus.h>

#include <cstdint>

namespace morvex::daemon {

// libsystemd's calls, the library loaded the first time one is made: a run that makes none
// (--once, --check, a run from a terminal) loads neither it nor the libraries it brings. Each
// returns what libsystemd's does, or -ENOSYS when the library or the call is missing.

// sd_notify(0, state): 0 outside systemd, negative on failure or when libsystemd is missing.
int NotifyServiceManager(const char* state);
// sd_journal_sendv: negative when the journal did not take the entry or libsystemd is missing.
int SendToJournal(const iovec* fields, int count);

// The system bus, for logind's signals (sd-bus): sd_bus_open_system, sd_bus_match_signal,
// sd_bus_get_fd, sd_bus_get_events, sd_bus_get_timeout, sd_bus_process, sd_bus_message_read of
// one boolean, sd_bus_slot_unref and sd_bus_flush_close_unref.
int OpenSystemBus(sd_bus** bus);
int MatchBusSignal(sd_bus* bus, sd_bus_slot** slot, const char* sender, const char* path,
                   const char* interface, const char* member, sd_bus_message_handler_t callback,
                   void* userdata);
int BusFd(sd_bus* bus);
int BusEvents(sd_bus* bus);
int BusTimeout(sd_bus* bus, std::uint64_t* usec);
int ProcessBus(sd_bus* bus);
int ReadBusBoolean(sd_bus_message* message, int* value);
void ReleaseBusSlot(sd_bus_slot* slot);
void CloseBus(sd_bus* bus);

} // namespace morvex::daemon
