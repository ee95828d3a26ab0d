#pragma once

#include <string>

namespace morvex {

// Which service call a status line reports on; kNone for a line a caller writes itself.
enum class ServiceCall { kNone, kAddressUpdate, kAccountQuery };

// How a service call ended.
enum class CallResult {
    kDone,        // the service did what was asked
    kRefused,     // the service said no: a wrong token or host name, or its own words
    kErrorStatus, // a host answered with an HTTP status other than 200
    kNoAnswer,    // neither host answered
    kUnreadable,  // the answer could not be read ("json decode failed")
};

// One status line with what it reports on.
struct StatusReport {
    ServiceCall call = ServiceCall::kNone;
    CallResult result = CallResult::kDone;
    std::string line; // the local time, two blanks, the outcome text
    // Of an address update: the seconds until the next one, as the service last asked.
    int interval = 0;
};

// What the service calls found, as plain values, for a front end to show its own way: the window
// as markup texts through the display hand-over (DisplayReport), the daemon in its journal and
// its unit's status. Texts from the service come cut as the window shows them (ShownText).
class OutcomeReport {
public:
    virtual ~OutcomeReport() = default;

    virtual void Status(const StatusReport& status) = 0;
    // The address the service saw; reported only after a successful update.
    virtual void Address(const std::string& ip) = 0;
    virtual void ServiceLevel(int level) = 0;
    // The day the service ends, empty for none; `ended` once that day is over.
    virtual void Expiry(const std::string& day, bool ended) = 0;
};

} // namespace morvex
