#pragma once

namespace morvex {

// Why a front end asks the running worker for an update before the service's interval is over.
enum class CatchUpReason {
    kRequest,       // the user asked for it (the tray's item, the daemon's SIGUSR1)
    kNetworkChange, // an address or the default route appeared or went
    kResume,        // the machine woke up from sleep
};

} // namespace morvex
