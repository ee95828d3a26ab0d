#include "daemon/StateFile.h"

#include "common/UniqueFd.h"
#include "daemon/Configuration.h"
#include "daemon/FileRead.h"

#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace morvex::daemon {
namespace {

using Json = nlohmann::json;

constexpr int kVersion = 1;
// A thousand changes for each of a few dozen targets fit many times over; what is larger is not
// a state this program wrote.
constexpr std::size_t kLargestFile = 4 * 1024 * 1024;

// What is wrong with the file's content, said after its path.
class BadShape : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

const Json& Member(const Json& object, const char* key, const std::string& where) {
    const auto found = object.find(key);
    if (found == object.end()) {
        throw BadShape(where + " has no \"" + key + "\"");
    }
    return *found;
}

std::string String(const Json& object, const char* key, const std::string& where) {
    const Json& value = Member(object, key, where);
    if (!value.is_string()) {
        throw BadShape(where + "'s \"" + key + "\" is not a string");
    }
    return value.get<std::string>();
}

// An integer from `low` to `high`, read without wrapping.
std::int64_t Integer(const Json& object, const char* key, const std::string& where,
                     std::int64_t low, std::int64_t high) {
    const Json& value = Member(object, key, where);
    bool inRange = false;
    std::int64_t number = 0;
    if (value.is_number_unsigned()) {
        const auto unsignedNumber = value.get<std::uint64_t>();
        inRange = high >= 0 && unsignedNumber <= static_cast<std::uint64_t>(high);
        number = inRange ? static_cast<std::int64_t>(unsignedNumber) : 0;
    } else if (value.is_number_integer()) {
        number = value.get<std::int64_t>();
        inRange = number >= low && number <= high;
    } else {
        throw BadShape(where + "'s \"" + key + "\" is not an integer");
    }
    if (!inRange) {
        throw BadShape(where + "'s \"" + key + "\" is out of range");
    }
    return number;
}

constexpr std::int64_t kTimeLow = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kTimeHigh = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kIntLow = std::numeric_limits<int>::min();
constexpr std::int64_t kIntHigh = std::numeric_limits<int>::max();

bool KnownFamily(std::string_view family) {
    return family == "any" || family == "ipv4" || family == "ipv6";
}

HostState ReadTarget(const Json& target, const std::string& where) {
    if (!target.is_object()) {
        throw BadShape(where + " is not an object");
    }
    HostState host;
    host.hostname = String(target, "hostname", where);
    if (host.hostname.empty()) {
        throw BadShape(where + "'s \"hostname\" is empty");
    }
    host.family = String(target, "family", where);
    if (!KnownFamily(host.family)) {
        throw BadShape(where + "'s \"family\" is not any, ipv4 or ipv6");
    }
    if (const auto last = target.find("last"); last != target.end()) {
        const std::string lastWhere = where + "'s \"last\"";
        if (!last->is_object()) {
            throw BadShape(lastWhere + " is not an object");
        }
        LastOutcome outcome;
        outcome.time = Integer(*last, "time", lastWhere, kTimeLow, kTimeHigh);
        outcome.result = String(*last, "result", lastWhere);
        outcome.line = String(*last, "line", lastWhere);
        outcome.interval = static_cast<int>(Integer(*last, "interval", lastWhere, 0, kIntHigh));
        host.last = std::move(outcome);
    }
    host.address = String(target, "address", where);
    if (target.contains("level")) {
        host.level = static_cast<int>(Integer(target, "level", where, kIntLow, kIntHigh));
    }
    host.expiry = String(target, "expiry", where);
    const Json& expired = Member(target, "expired", where);
    if (!expired.is_boolean()) {
        throw BadShape(where + "'s \"expired\" is not true or false");
    }
    host.expired = expired.get<bool>();
    const Json& history = Member(target, "history", where);
    if (!history.is_array()) {
        throw BadShape(where + "'s \"history\" is not an array");
    }
    if (history.size() > kHistoryKept) {
        throw BadShape(where + "'s \"history\" holds more than " + std::to_string(kHistoryKept) +
                       " changes");
    }
    for (std::size_t i = 0; i < history.size(); ++i) {
        const Json& entry = history[i];
        const std::string entryWhere = where + "'s change " + std::to_string(i + 1);
        if (!entry.is_object()) {
            throw BadShape(entryWhere + " is not an object");
        }
        AddressChange change;
        change.time = Integer(entry, "time", entryWhere, kTimeLow, kTimeHigh);
        change.previous = String(entry, "previous", entryWhere);
        change.address = String(entry, "address", entryWhere);
        host.history.push_back(std::move(change));
    }
    return host;
}

std::vector<HostState> ReadState(const Json& state) {
    if (!state.is_object()) {
        throw BadShape("not a state: not a JSON object");
    }
    if (Integer(state, "version", "the state", kIntLow, kIntHigh) != kVersion) {
        throw BadShape("not a state of version " + std::to_string(kVersion));
    }
    const Json& targets = Member(state, "targets", "the state");
    if (!targets.is_array()) {
        throw BadShape("the state's \"targets\" is not an array");
    }
    std::vector<HostState> hosts;
    for (std::size_t i = 0; i < targets.size(); ++i) {
        hosts.push_back(ReadTarget(targets[i], "target " + std::to_string(i + 1)));
    }
    return hosts;
}

Json WriteTarget(const HostState& host) {
    Json target = {{"hostname", host.hostname}, {"family", host.family}};
    if (host.last) {
        target["last"] = {{"time", host.last->time},
                          {"result", host.last->result},
                          {"line", host.last->line},
                          {"interval", host.last->interval}};
    }
    target["address"] = host.address;
    if (host.level) {
        target["level"] = *host.level;
    }
    target["expiry"] = host.expiry;
    target["expired"] = host.expired;
    Json history = Json::array();
    for (const AddressChange& change : host.history) {
        history.push_back(
            {{"time", change.time}, {"previous", change.previous}, {"address", change.address}});
    }
    target["history"] = std::move(history);
    return target;
}

std::string Failure(const std::string& path, const char* step, int error) {
    return path + ": cannot be saved: " + step + ": " + std::strerror(error);
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t wrote = write(fd, text.data(), text.size());
        if (wrote < 0 && errno == EINTR) {
            continue;
        }
        if (wrote < 0) {
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(wrote));
    }
    return true;
}

} // namespace

StateFile::StateFile(std::string folder) : m_folder(std::move(folder)) {
    while (m_folder.size() > 1 && m_folder.back() == '/') {
        m_folder.pop_back();
    }
    m_path = (m_folder == "/" ? std::string() : m_folder) + "/state.json";
}

std::vector<HostState> StateFile::Load(std::string& warning) const {
    warning.clear();
    // Not following a link and not blocking, so that a link or a FIFO in the file's place is
    // refused instead of read through or waited on.
    const UniqueFd file(
        open(m_path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
    if (!file) {
        const int error = errno;
        // No file, or no folder for one (a file in the folder's place): nothing to lose, and a
        // save says what is wrong with the folder.
        if (error == ENOENT || error == ENOTDIR) {
            return {};
        }
        warning =
            m_path + (error == ELOOP ? std::string(": a symbolic link, not the state file")
                                     : ": cannot be read: " + std::string(std::strerror(error)));
        return {};
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        warning = m_path + ": not a regular file";
        return {};
    }
    std::string text;
    try {
        text = ReadAtMost(file, kLargestFile, m_path);
    } catch (const ConfigurationError& error) {
        warning = error.what();
        return {};
    }
    if (text.size() > kLargestFile) {
        warning = m_path + ": larger than " + std::to_string(kLargestFile) +
                  " bytes; not a state this program wrote";
        return {};
    }
    try {
        return ReadState(Json::parse(text));
    } catch (const Json::parse_error& error) {
        warning = m_path + ": not JSON (at byte " + std::to_string(error.byte) + ")";
    } catch (const BadShape& error) {
        warning = m_path + ": " + error.what();
    }
    return {};
}

bool StateFile::Save(const std::vector<HostState>& hosts, std::string& error) const {
    Json targets = Json::array();
    for (const HostState& host : hosts) {
        targets.push_back(WriteTarget(host));
    }
    const Json state = {{"version", kVersion}, {"targets", std::move(targets)}};
    // The service's texts are stored as they came; what is not UTF-8 becomes U+FFFD.
    const std::string text = state.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n";
    if (text.size() > kLargestFile) {
        // Load would refuse it, and with it every target's history: keep the last file instead.
        error = m_path + ": cannot be saved: the state would be larger than " +
                std::to_string(kLargestFile) + " bytes";
        return false;
    }
    if (mkdir(m_folder.c_str(), 0700) != 0 && errno != EEXIST) {
        const int errorNumber = errno;
        error = m_folder + ": cannot be made: " + std::strerror(errorNumber);
        return false;
    }
    std::string temporary = m_folder + "/.state.json.XXXXXX";
    UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) {
        error = Failure(m_path, "creating a temporary file", errno);
        return false;
    }
    const auto fail = [&](const char* step) {
        const int errorNumber = errno;
        file.Reset();
        unlink(temporary.c_str());
        error = Failure(m_path, step, errorNumber);
        return false;
    };
    if (!WriteAll(file.Get(), text)) {
        return fail("writing");
    }
    // Root running --once (or --config) over the service's state leaves the file to the folder's
    // owner, the service's user, who could not read it again otherwise.
    struct stat owner {};
    if (geteuid() == 0 && stat(m_folder.c_str(), &owner) == 0 && owner.st_uid != 0 &&
        fchown(file.Get(), owner.st_uid, owner.st_gid) != 0) {
        return fail("giving it to the folder's owner");
    }
    if (fsync(file.Get()) != 0) {
        return fail("syncing");
    }
    file.Reset();
    if (rename(temporary.c_str(), m_path.c_str()) != 0) {
        return fail("renaming");
    }
    // The rename itself is on disk only once the folder is.
    const UniqueFd folder(open(m_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!folder || fsync(folder.Get()) != 0) {
        error = Failure(m_folder, "syncing the folder", errno);
        return false;
    }
    return true;
}

bool StateFile::SetAside(std::string& error) const {
    const std::string aside = m_path + ".damaged";
    if (rename(m_path.c_str(), aside.c_str()) != 0) {
        const int errorNumber = errno;
        error = m_path + ": cannot be moved to " + aside + ": " + std::strerror(errorNumber);
        return false;
    }
    return true;
}

} // namespace morvex::daemon
