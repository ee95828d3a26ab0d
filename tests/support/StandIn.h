#pragma once

#include "service/ServiceHosts.h"
#include "standin/StandInService.h"

#include <memory>
#include <string>
#include <vector>

namespace morvex::testing {

// The stand-in service that the core's tests ask: two listeners, 127.0.0.1 and 127.0.0.2, serving
// the demo account and TestAccounts(), with the faults and the request log of
// standin::StandInService. On Linux it runs in the test's own process. On Windows it is a Linux
// morvex-standin process that ctest starts once for all the tests (fixture StandIn, one test at a
// time) and each test drives over the stand-in's control requests under /standin/.
class StandIn {
public:
    virtual ~StandIn() = default;

    // Readies it for one test, with no fault queued and an empty log; returns its two listeners.
    virtual ServiceHostList Start() = 0;
    // Ends the test's use of it: no fault it queued is left for another test.
    virtual void Stop() = 0;

    // As standin::StandInService::InjectFault.
    virtual void InjectFault(const standin::Fault& fault, int count = 1,
                             const std::string& listener = {}) = 0;
    virtual void ClearFaults() = 0;

    // The requests since the log was last cleared, oldest first. `received` is on the stand-in's
    // steady clock: compare records with each other only. `receivedWall` is left empty.
    virtual std::vector<standin::RequestRecord> Requests() const = 0;
    virtual void ClearRequests() = 0;
};

// The stand-in of this system, not started yet.
std::unique_ptr<StandIn> MakeStandIn();

} // namespace morvex::testing
