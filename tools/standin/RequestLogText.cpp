/*
 * Writes request records as a JSON array for scripts to read. RecordsJson builds one object per
 * record, using FormatUtc for the time of receipt and FaultJson for the injected fault. Both use
 * ordered_json, which keeps keys in the order they are inserted, so moving a line here changes the
 * output.
 */
#include "standin/RequestLogText.h"

#include "standin/FaultKindNames.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>

namespace morvex::standin {

std::string FormatUtc(std::chrono::system_clock::time_point time) {
    using namespace std::chrono;
    const auto sinceEpoch = time.time_since_epoch();
    // Rounds down rather than towards zero, which keeps the milliseconds within 0 to 999 even
    // before 1970: -250 ms becomes second -1 plus 750 ms.
    const auto seconds = floor<std::chrono::seconds>(sinceEpoch);
    const auto millis = duration_cast<milliseconds>(sinceEpoch - seconds).count();
    const std::time_t whole = seconds.count();
    std::tm utc{};
    // The _r form fills our own buffer instead of one shared between threads.
    gmtime_r(&whole, &utc);
    std::array<char, 32> text{};
    const std::size_t length = std::strftime(text.data(), text.size(), "%Y-%m-%dT%H:%M:%S", &utc);
    std::array<char, 8> fraction{};
    // Padded to three digits, so 7 ms gives ".007Z" and texts of four-digit years sort by time.
    std::snprintf(fraction.data(), fraction.size(), ".%03dZ", static_cast<int>(millis));
    return std::string(text.data(), length) + fraction.data();
}

namespace {

nlohmann::ordered_json FaultJson(const Fault& fault) {
    // Relies on kKindNames having a row for every FaultKind, as the result is dereferenced without
    // a check.
    const auto named = std::ranges::find(kKindNames, fault.kind, &KindName::second);
    nlohmann::ordered_json json{{"kind", named->first}};
    // The parameters this kind uses, named as in the order that injected it.
    switch (fault.kind) {
    case FaultKind::Status:
        json["status"] = fault.status;
        break;
    case FaultKind::Delay:
        json["delay_ms"] = fault.delay.count();
        break;
    case FaultKind::Pieces:
        json["pieces"] = fault.pieces;
        json["delay_ms"] = fault.delay.count();
        break;
    case FaultKind::Verbatim:
        json["status"] = fault.status;
        json["body"] = fault.body;
        break;
    case FaultKind::Oversized:
        json["size"] = fault.size;
        break;
    case FaultKind::Hang:
    case FaultKind::PartThenHang:
    case FaultKind::NotJson:
    case FaultKind::CloseMidBody:
        break;
    }
    return json;
}

} // namespace

std::string RecordsJson(const std::vector<RequestRecord>& records) {
    auto array = nlohmann::ordered_json::array();
    for (const RequestRecord& record : records) {
        // The key "fault" is present either way, as null when the request got none, whereas
        // "answer" is left out when empty.
        auto& entry = array.emplace_back(nlohmann::ordered_json{
            {"listener", record.listener},
            {"path", record.path},
            {"status", record.status},
            {"received", FormatUtc(record.receivedWall)},
            {"fault", record.fault ? FaultJson(*record.fault) : nlohmann::ordered_json(nullptr)}});
        if (!record.answer.empty()) {
            entry["answer"] = record.answer;
        }
        // Last, after the fields that scripts read in this order.
        entry["steady_us"] = std::chrono::duration_cast<std::chrono::microseconds>(
                                 record.received.time_since_epoch())
                                 .count();
    }
    // With no indent given, dump writes everything on one line; no records give "[]".
    return array.dump();
}

} // namespace morvex::standin
