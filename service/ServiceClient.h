#pragma once

#include "service/AddressFamily.h"
#include "service/DisplayHandOver.h"
#include "service/DisplayReport.h"
#include "service/OutcomeReport.h"

#include <atomic>
#include <ctime>
#include <functional>
#include <optional>
#include <string>

namespace morvex {

// The address update and the account query, with what they show: the main window delegates to
// this and owns the controls behind the display hand-over; the daemon reads the same outcomes as
// plain values. Safe to use from the worker and from the window's thread; requests are serialised
// by HttpGet.
class ServiceClient {
public:
    using WallClock = std::function<std::time_t()>;

    // Shows the outcomes on the window's controls. `now` is for tests; the program uses the
    // system clock.
    explicit ServiceClient(DisplayHandOver& display, WallClock now = {});
    // Reports the outcomes as plain values. Once `stop` (may be null) is set, a request whose
    // turn comes is not made, and nothing is reported of it.
    explicit ServiceClient(OutcomeReport& report, WallClock now = {},
                           const std::atomic<bool>* stop = nullptr);
    ServiceClient(const ServiceClient&) = delete;
    ServiceClient& operator=(const ServiceClient&) = delete;

    // Asks the service to point `hostname` at this machine and shows the outcome. True when the
    // request got an answer, whatever it said. A successful answer sets `pollInterval`. The
    // request goes out over `family`, so that is the address the service sees.
    bool UpdateDynDNS(const std::string& token, const std::string& hostname, int& pollInterval,
                      AddressFamily family = AddressFamily::kAny);

    // Reads an update answer: fills `outcome`, and on success shows the address and sets
    // `pollInterval`. True only when the service did the update.
    bool ParseUpdateReply(const std::string& body, std::string& outcome, int& pollInterval);

    // Asks for the account's service level and expiry and shows them. True only when the
    // service answered with them.
    bool QueryAccount(const std::string& token, const std::string& hostname);

    // Reads an account answer: shows the level and expiry, or the refusal or error on the status
    // line. True only when the service answered with them.
    bool ParseAccountReply(const std::string& body);

    void ShowServiceLevel(int level);
    // Shows the expiry day in green while the service runs, in red once it has ended; clears the
    // box for an empty text. A date that cannot be read leaves the box as it was.
    void ShowExpiry(const std::string& expiredDatetime);
    // Writes the status line: the local time, two blanks, `text`; it reports on `call`, which
    // ended with `result` (an update's with the `interval` in force after it).
    void ShowStatus(const std::string& text, ServiceCall call = ServiceCall::kNone,
                    CallResult result = CallResult::kDone, int interval = 0);

private:
    std::optional<DisplayReport> m_display; // when the outcomes go to the window
    OutcomeReport& m_report;
    WallClock m_now;
    const std::atomic<bool>* m_stop = nullptr;
};

} // namespace morvex
