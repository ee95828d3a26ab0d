#pragma once

#include "standin/StandInService.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::standin {

// `target` (path and query) with the value of every `token` or `password` parameter replaced by
// "***".
std::string MaskToken(std::string_view target);

// The requests received, oldest first. Not thread-safe: the service guards it with its mutex.
class RequestLog {
public:
    using Id = std::uint64_t;

    Id Add(RequestRecord record);
    // Sets the status (and answer text) of a record added earlier; returns the finished record,
    // or nothing when it is gone (cleared or dropped) meanwhile.
    std::optional<RequestRecord> Finish(Id id, int status, std::string answer = {});
    // Notes the fault a record's request got; nothing when the record is gone.
    void NoteFault(Id id, const Fault& fault);
    std::vector<RequestRecord> Records() const;
    void Clear();

private:
    RequestRecord* Find(Id id);

    struct Entry {
        Id id = 0;
        RequestRecord record;
    };
    std::deque<Entry> m_entries;
    Id m_nextId = 1;
};

} // namespace morvex::standin
