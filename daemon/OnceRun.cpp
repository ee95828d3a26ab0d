#include "daemon/OnceRun.h"

#include "daemon/JournalReport.h"
#include "daemon/OneLine.h"
#include "daemon/StateKeeper.h"
#include "daemon/TargetUpdates.h"
#include "daemon/UpdateTarget.h"
#include "service/OutcomeReport.h"
#include "service/ServiceClient.h"

#include <sysexits.h>

#include <cstdio>
#include <ctime>
#include <optional>
#include <string>

namespace morvex::daemon {
namespace {

// Prints each status line at once, after `prefix`, and keeps the values for the end.
class PrintedReport final : public OutcomeReport {
public:
    explicit PrintedReport(std::string prefix) : m_prefix(std::move(prefix)) {}

    // The service's words reach a terminal or a script here: each outcome stays one line, with
    // no escape sequence or line end of theirs.
    void Status(const StatusReport& status) override {
        std::printf("%s%s\n", m_prefix.c_str(), OneLine(status.line).c_str());
        std::fflush(stdout);
        if (status.call == ServiceCall::kAddressUpdate) {
            update = status.result;
            outcome = UpdateOutcome(status);
        }
    }
    void Address(const std::string& ip) override {
        address = OneLine(ip);
        rawAddress = ip;
    }
    void ServiceLevel(int value) override { level = value; }
    void Expiry(const std::string& day, bool ended) override {
        expiry = day.empty() ? "none" : OneLine(day) + (ended ? " (ended)" : "");
        rawExpiry = day;
        expired = ended;
    }

    std::optional<CallResult> update;
    LastOutcome outcome;                // of the update
    std::optional<std::string> address; // as printed
    std::string rawAddress;             // as the service gave it
    std::optional<int> level;
    std::optional<std::string> expiry; // as printed
    std::string rawExpiry;             // as the service gave it
    bool expired = false;

private:
    const std::string m_prefix;
};

// How bad an outcome is for --once's exit code: a refusal needs someone to change something, a
// host that did not answer may answer the next time.
int Badness(CallResult result) {
    switch (result) {
    case CallResult::kDone:
        return 0;
    case CallResult::kErrorStatus:
        return 1;
    case CallResult::kUnreadable:
        return 2;
    case CallResult::kNoAnswer:
        return 3;
    case CallResult::kRefused:
        return 4;
    }
    return 4;
}

int ExitCode(CallResult result) {
    switch (result) {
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

} // namespace

int RunOnce(const Settings& settings, DaemonLog& log) {
    const std::vector<UpdateTarget> targets = TargetsOf(settings.configuration);
    StateKeeper state(PrepareStateFolder(settings.configuration, log), WarnTo(log));
    state.Select(StateNames(targets));
    const auto notifiers = MakeNotifiers(settings.configuration, log);
    const bool named = targets.size() > 1;
    const std::string& token = settings.token.value;
    std::optional<int> level;
    std::optional<std::string> expiry;
    CallResult worst = CallResult::kDone;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const UpdateTarget& target = targets[i];
        const std::string prefix = named ? target.label + ": " : "";
        PrintedReport report(prefix);
        ServiceClient client(report);
        if (i == 0) {
            client.QueryAccount(token, target.hostname);
        }
        int pollInterval = 0;
        client.UpdateDynDNS(token, target.hostname, pollInterval, target.family);
        if (report.address) {
            std::printf("%saddress: %s\n", prefix.c_str(), report.address->c_str());
        }
        level = report.level ? report.level : level;
        expiry = report.expiry ? report.expiry : expiry;
        const CallResult result = report.update.value_or(CallResult::kNoAnswer);
        if (report.update) {
            const auto change =
                state.RecordUpdate(target.hostname, target.familyName, report.outcome,
                                   result == CallResult::kDone ? report.rawAddress : "");
            ChangeNotifier* notifier =
                NotifierOf(notifiers, settings.configuration, target.hostname);
            if (change && !change->previous.empty() && notifier != nullptr) {
                notifier->Notify(NoticeOf(target.hostname, *change));
            }
        }
        if (report.expiry) {
            state.RecordAccount(report.level, report.rawExpiry, report.expired);
        }
        worst = Badness(result) > Badness(worst) ? result : worst;
    }
    // The program and the post of each change are done before --once ends (each within its
    // limits).
    for (const auto& notifier : notifiers) {
        notifier->Finish();
    }
    if (level) {
        std::printf("level: %d\n", *level);
    }
    if (expiry) {
        std::printf("expiry: %s\n", expiry->c_str());
    }
    return ExitCode(worst);
}

} // namespace morvex::daemon
