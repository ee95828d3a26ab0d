#include "daemon/OnceRun.h"

#include "daemon/OneLine.h"
#include "service/OutcomeReport.h"
#include "service/ServiceClient.h"

#include <sysexits.h>

#include <cstdio>
#include <optional>
#include <string>

namespace morvex::daemon {
namespace {

// Prints each status line at once and keeps the values for the end.
class PrintedReport final : public OutcomeReport {
public:
    // The service's words reach a terminal or a script here: each outcome stays one line, with
    // no escape sequence or line end of theirs.
    void Status(const StatusReport& status) override {
        std::printf("%s\n", OneLine(status.line).c_str());
        std::fflush(stdout);
        if (status.call == ServiceCall::kAddressUpdate) {
            update = status.result;
        }
    }
    void Address(const std::string& ip) override { address = OneLine(ip); }
    void ServiceLevel(int value) override { level = value; }
    void Expiry(const std::string& day, bool ended) override {
        expiry = day.empty() ? "none" : OneLine(day) + (ended ? " (ended)" : "");
    }

    std::optional<CallResult> update;
    std::optional<std::string> address;
    std::optional<int> level;
    std::optional<std::string> expiry;
};

} // namespace

int RunOnce(const Settings& settings) {
    PrintedReport report;
    ServiceClient client(report);
    const std::string& token = settings.token.value;
    const std::string& hostname = settings.configuration.hostname;
    client.QueryAccount(token, hostname);
    int pollInterval = 0;
    client.UpdateDynDNS(token, hostname, pollInterval);

    if (report.address) {
        std::printf("address: %s\n", report.address->c_str());
    }
    if (report.level) {
        std::printf("level: %d\n", *report.level);
    }
    if (report.expiry) {
        std::printf("expiry: %s\n", report.expiry->c_str());
    }
    switch (report.update.value_or(CallResult::kNoAnswer)) {
    case CallResult::kDone:
        return EX_OK;
    case CallResult::kRefused:
        return 1;
    case CallResult::kErrorStatus:
        return EX_TEMPFAIL;
    case CallResult::kNoAnswer:
        return EX_UNAVAILABLE;
    case CallResult::kUnreadable:
        return EX_PROTOCOL;
    }
    return EX_SOFTWARE;
}

} // namespace morvex::daemon
