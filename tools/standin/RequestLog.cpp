#include "standin/RequestLog.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace morvex::standin {
namespace {

// A long-running stand-in (benchmarks) must not grow without bound; tests never get near this.
constexpr std::size_t kMaxRecords = 100'000;

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    const int lower = std::tolower(static_cast<unsigned char>(c));
    return lower >= 'a' && lower <= 'f' ? lower - 'a' + 10 : -1;
}

// Decodes a query parameter name the way the server does, so that "%74oken" is masked too.
std::string DecodeName(std::string_view encoded) {
    std::string name;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] == '+') {
            name += ' ';
        } else if (encoded[i] == '%' && i + 2 < encoded.size() && HexValue(encoded[i + 1]) >= 0 &&
                   HexValue(encoded[i + 2]) >= 0) {
            name += static_cast<char>(HexValue(encoded[i + 1]) * 16 + HexValue(encoded[i + 2]));
            i += 2;
        } else {
            name += encoded[i];
        }
    }
    return name;
}

// A dyndns2-style client may be told to send its password in the query instead of a header.
bool IsSecretName(std::string_view name) {
    return name == "token" || name == "password";
}

} // namespace

std::string MaskToken(std::string_view target) {
    const auto query = target.find('?');
    if (query == std::string_view::npos) {
        return std::string(target);
    }
    std::string masked(target.substr(0, query + 1));
    std::string_view rest = target.substr(query + 1);
    while (true) {
        const auto end = rest.find('&');
        const std::string_view param = rest.substr(0, end);
        const auto equals = param.find('=');
        if (equals != std::string_view::npos && IsSecretName(DecodeName(param.substr(0, equals)))) {
            masked.append(param.substr(0, equals)).append("=***");
        } else {
            masked.append(param);
        }
        if (end == std::string_view::npos) {
            return masked;
        }
        masked += '&';
        rest.remove_prefix(end + 1);
    }
}

RequestLog::Id RequestLog::Add(RequestRecord record) {
    if (m_entries.size() == kMaxRecords) {
        m_entries.pop_front();
    }
    const Id id = m_nextId++;
    m_entries.push_back({id, std::move(record)});
    return id;
}

RequestRecord* RequestLog::Find(Id id) {
    // Ids grow along the log, and the record sought is nearly always among the last few.
    const auto entry = std::find_if(m_entries.rbegin(), m_entries.rend(),
                                    [id](const Entry& candidate) { return candidate.id == id; });
    return entry == m_entries.rend() ? nullptr : &entry->record;
}

std::optional<RequestRecord> RequestLog::Finish(Id id, int status, std::string answer) {
    RequestRecord* record = Find(id);
    if (record == nullptr) {
        return std::nullopt;
    }
    record->status = status;
    record->answer = std::move(answer);
    return *record;
}

void RequestLog::NoteFault(Id id, const Fault& fault) {
    if (RequestRecord* record = Find(id)) {
        record->fault = fault;
    }
}

std::vector<RequestRecord> RequestLog::Records() const {
    std::vector<RequestRecord> records;
    records.reserve(m_entries.size());
    for (const Entry& entry : m_entries) {
        records.push_back(entry.record);
    }
    return records;
}

void RequestLog::Clear() {
    m_entries.clear();
}

} // namespace morvex::standin
