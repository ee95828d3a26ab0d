/*
 * Turns the callbacks for one target into log entries, unit status and stored state. Address,
 * level and expiry values that changed wait as pending fields until the next Status call attaches
 * them to its entry. For an address update, Status then goes on to Record, which consumes the
 * address noted before it, so Address has to come before the Status of its update. The public
 * callbacks take m_mutex, and the private helpers run with it already held.
 */
#include "daemon/JournalReport.h"

#include "daemon/OneLine.h"

#include <syslog.h>

#include <algorithm>
#include <ctime>
#include <utility>

namespace morvex::daemon {
namespace {

const char* CallName(ServiceCall call) {
    switch (call) {
    case ServiceCall::kAddressUpdate:
        return "update";
    case ServiceCall::kAccountQuery:
        return "account";
    case ServiceCall::kNone:
        break;
    }
    return "none";
}

} // namespace

// The same words go into the outcome handed to the state, so changing one alters both the log
// field and what is recorded.
const char* ResultName(CallResult result) {
    switch (result) {
    case CallResult::kDone:
        return "done";
    case CallResult::kRefused:
        return "refused";
    case CallResult::kErrorStatus:
        return "http-error";
    case CallResult::kNoAnswer:
        return "no-answer";
    case CallResult::kUnreadable:
        return "unreadable";
    }
    return "unknown";
}

LastOutcome UpdateOutcome(const StatusReport& status) {
    return {.time = std::time(nullptr),
            .result = ResultName(status.result),
            .line = OneLine(status.line),
            .interval = status.interval};
}

void JournalReport::Status(const StatusReport& status) {
    const std::lock_guard guard(m_mutex);
    std::vector<LogField> fields{{"MORVEX_CALL", CallName(status.call)},
                                 {"MORVEX_RESULT", ResultName(status.result)},
                                 {"MORVEX_HOSTNAME", m_target.hostname}};
    if (m_target.family != AddressFamily::kAny) {
        fields.push_back({"MORVEX_FAMILY", m_target.familyName});
    }
    fields.insert(fields.end(), m_pending.begin(), m_pending.end());
    // Each change is attached to one entry only; m_logged still holds the values for later
    // comparisons.
    m_pending.clear();
    // The status line comes from the service in part: the message, the unit's status and any
    // terminal showing them get it as one clean line; the journal keeps the words as received in
    // a field of their own, where they can do no harm.
    const std::string line = OneLine(status.line);
    if (line != status.line) {
        fields.push_back({"MORVEX_TEXT", status.line});
    }
    const std::string message = m_named ? m_target.label + ": " + line : line;
    m_log.Write(status.result == CallResult::kDone ? LOG_INFO : LOG_WARNING, message, fields);
    m_unit.Report(m_index, status, message);
    if (status.call == ServiceCall::kAddressUpdate) {
        Record(status);
    }
}

void JournalReport::Record(const StatusReport& status) {
    const LastOutcome outcome = UpdateOutcome(status);
    // Emptied whatever the result, so an address noted before a failed update cannot be recorded
    // by a later one that brings none.
    const std::string address = std::exchange(m_address, {});
    const std::optional<AddressChange> change =
        m_state.RecordUpdate(m_target.hostname, m_target.familyName, outcome,
                             status.result == CallResult::kDone ? address : std::string());
    if (!change || change->previous.empty()) {
        return; // the first address recorded: nothing changed that anyone was told of
    }
    const std::string text =
        "address changed from " + OneLine(change->previous) + " to " + OneLine(change->address);
    std::vector<LogField> fields{{"MORVEX_HOSTNAME", m_target.hostname},
                                 {"MORVEX_ADDRESS", change->address},
                                 {"MORVEX_PREVIOUS_ADDRESS", change->previous}};
    if (m_target.family != AddressFamily::kAny) {
        fields.push_back({"MORVEX_FAMILY", m_target.familyName});
    }
    m_log.Write(LOG_NOTICE, m_named ? m_target.label + ": " + text : text, fields);
    // The handler runs with m_mutex held, and that mutex is not recursive, so it must not call
    // back into this report. An empty handler is skipped.
    if (m_changed) {
        m_changed(m_target, *change);
    }
}

void JournalReport::Address(const std::string& ip) {
    const std::lock_guard guard(m_mutex);
    Changed("MORVEX_ADDRESS", ip);
    m_address = ip;
}

void JournalReport::ServiceLevel(int level) {
    const std::lock_guard guard(m_mutex);
    Changed("MORVEX_LEVEL", std::to_string(level));
    m_level = level;
}

void JournalReport::Expiry(const std::string& day, bool ended) {
    const std::lock_guard guard(m_mutex);
    Changed("MORVEX_EXPIRY", day);
    Changed("MORVEX_EXPIRED", ended ? "yes" : "no");
    // The account is recorded with the level noted so far, so ServiceLevel has to come first;
    // without it the level passed on is empty.
    m_state.RecordAccount(m_level, day, ended);
}

// The comparison is with values seen by this object, so the first value of each field counts as a
// change. After level 1, another 1 adds nothing, while 2 replaces it in m_logged and is queued.
void JournalReport::Changed(const std::string& name, std::string value) {
    const auto same = [&](const LogField& field) { return field.name == name; };
    const auto logged = std::find_if(m_logged.begin(), m_logged.end(), same);
    if (logged != m_logged.end() && logged->value == value) {
        return;
    }
    if (logged != m_logged.end()) {
        logged->value = value;
    } else {
        m_logged.push_back({name, value});
    }
    // One pending field per name: levels 2 and then 3 before the next Status give a single
    // MORVEX_LEVEL=3.
    const auto pending = std::find_if(m_pending.begin(), m_pending.end(), same);
    if (pending != m_pending.end()) {
        pending->value = std::move(value);
    } else {
        m_pending.push_back({name, std::move(value)});
    }
}

} // namespace morvex::daemon
