#include "daemon/Configuration.h"

#include "common/UniqueFd.h"
#include "daemon/FileRead.h"
#include "daemon/IniReader.h"
#include "daemon/NoticeBody.h"

#include <curl/curl.h>
#include <nlohmann/json.hpp>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>

namespace morvex::daemon {
namespace {

constexpr std::string_view kSection = "morvexd";
// Far beyond any configuration of a few keys and their comments.
constexpr std::size_t kLargestFile = 64 * 1024;

using Refusal = std::optional<std::string>;

// Every key of [morvexd], and of the environment with MORVEX_ before it.
constexpr std::string_view kKeys[] = {"hostname",   "address_family", "token_file", "on_change",
                                      "notify_url", "notify_body",    "state_dir"};

bool IsKnownKey(std::string_view key) {
    return std::ranges::find(kKeys, key) != std::end(kKeys);
}

// What the reading collects from the values, one at a time.
struct Collected {
    Configuration configuration;
    std::vector<std::string> seen; // the keys given so far
};

bool SameHostName(std::string_view a, std::string_view b) {
    return std::ranges::equal(
        a, b, [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// One or several host names, separated by blanks or commas.
Refusal TakeHostnames(std::string_view value, std::vector<std::string>& hostnames) {
    constexpr std::string_view kSeparators = " \t,";
    while (true) {
        const std::size_t start = value.find_first_not_of(kSeparators);
        if (start == std::string_view::npos) {
            break;
        }
        value.remove_prefix(start);
        const std::string_view name = value.substr(0, value.find_first_of(kSeparators));
        value.remove_prefix(name.size());
        if (std::ranges::any_of(hostnames,
                                [&](const std::string& had) { return SameHostName(had, name); })) {
            return "hostname " + std::string(name) + " is given twice";
        }
        if (name.front() == '#') {
            // Only a ; after a blank starts a comment within a line: "hostname = a.example # b"
            // would otherwise update "#" and "b" too.
            return "hostname: \"" + std::string(name) +
                   "\" is not a host name; a comment after a value starts with \" ;\"";
        }
        if (hostnames.size() == kMostHostnames) {
            return "hostname holds more than " + std::to_string(kMostHostnames) + " host names";
        }
        hostnames.emplace_back(name);
    }
    if (hostnames.empty()) {
        return std::string("hostname is empty");
    }
    return std::nullopt;
}

Refusal TakeFamily(std::string_view value, FamilyChoice& family) {
    static constexpr std::pair<std::string_view, FamilyChoice> kNames[] = {
        {"any", FamilyChoice::kAny},
        {"ipv4", FamilyChoice::kIpv4},
        {"ipv6", FamilyChoice::kIpv6},
        {"both", FamilyChoice::kBoth},
    };
    for (const auto& [name, choice] : kNames) {
        if (value == name) {
            family = choice;
            return std::nullopt;
        }
    }
    return "address_family must be any, ipv4, ipv6 or both, not \"" + std::string(value) + "\"";
}

Refusal TakeAbsolutePath(std::string_view key, std::string_view value, std::string& path,
                         std::string_view what) {
    if (value.front() != '/') {
        return std::string(key) + " must be an absolute path (" + std::string(what) + "), not \"" +
               std::string(value) + "\"";
    }
    path = value;
    return std::nullopt;
}

struct UrlFree {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
struct TextFree {
    void operator()(char* text) const { curl_free(text); }
};

// An http:// or https:// URL with a host, as libcurl reads it; nothing is looked up or sent.
Refusal TakeUrl(std::string_view value, std::string& url) {
    const std::string text(value);
    const std::unique_ptr<CURLU, UrlFree> parsed(curl_url());
    char* part = nullptr;
    const bool read = parsed && curl_url_set(parsed.get(), CURLUPART_URL, text.c_str(), 0) == 0 &&
                      curl_url_get(parsed.get(), CURLUPART_SCHEME, &part, 0) == 0;
    const std::unique_ptr<char, TextFree> scheme(part);
    part = nullptr;
    const bool hasHost = read && curl_url_get(parsed.get(), CURLUPART_HOST, &part, 0) == 0;
    const std::unique_ptr<char, TextFree> host(part);
    const std::string_view schemeName = scheme ? scheme.get() : "";
    if (!hasHost || (schemeName != "http" && schemeName != "https")) {
        return std::string("notify_url must be an http:// or https:// URL with a host name");
    }
    // As libcurl reads it ("https:/host" is "https://host/"), so that the post and the log's
    // naming of it agree on what it is.
    part = nullptr;
    const bool whole = curl_url_get(parsed.get(), CURLUPART_URL, &part, 0) == 0;
    const std::unique_ptr<char, TextFree> normal(part);
    url = whole ? std::string(normal.get()) : text;
    return std::nullopt;
}

// One key of kKeys, or the token's, and its value, the same whether from the file or from the
// environment.
Refusal TakeValue(Collected& collected, std::string_view key, std::string_view value) {
    Configuration& configuration = collected.configuration;
    if (key == "token") {
        return std::string(
            "the token does not belong in the configuration file: give it as the credential "
            "morvex-token, or name a file of its own with token_file");
    }
    if (std::ranges::find(collected.seen, key) != collected.seen.end()) {
        return std::string(key) + " is given twice";
    }
    collected.seen.emplace_back(key);
    if (key == "hostname") {
        return TakeHostnames(value, configuration.hostnames);
    }
    if (value.empty()) {
        return std::string(key) + " is empty";
    }
    if (key == "address_family") {
        return TakeFamily(value, configuration.addressFamily);
    }
    if (key == "token_file") {
        configuration.tokenFile = value;
        return std::nullopt;
    }
    if (key == "on_change") {
        return TakeAbsolutePath(key, value, configuration.onChange,
                                "a program, run without a shell or arguments");
    }
    if (key == "notify_url") {
        return TakeUrl(value, configuration.notifyUrl);
    }
    if (key == "notify_body") {
        configuration.notifyBody = value;
        return std::nullopt;
    }
    return TakeAbsolutePath(key, value, configuration.stateDir, "a folder");
}

// What no single value shows: a host name at all, and a body with somewhere to go.
void CheckWhole(const Collected& collected, const std::string& where,
                const std::string& noHostname) {
    if (collected.configuration.hostnames.empty()) {
        throw ConfigurationError(noHostname);
    }
    const std::string& body = collected.configuration.notifyBody;
    if (!body.empty() && collected.configuration.notifyUrl.empty()) {
        throw ConfigurationError(where + ": notify_body is given without notify_url");
    }
    // A JSON template the receiver could not read would fail only at the first change.
    const NoticeBody sample = MakeNoticeBody(
        body, {.hostname = "h.example", .address = "192.0.2.1", .previous = "", .time = 0});
    if (!body.empty() && sample.contentType.starts_with("application/json") &&
        !nlohmann::json::accept(sample.text)) {
        throw ConfigurationError(where + ": notify_body is not JSON once its placeholders are "
                                         "filled in");
    }
}

// The program on_change names must be there and runnable before any update is made.
void CheckProgram(const Configuration& configuration) {
    if (configuration.onChange.empty()) {
        return;
    }
    struct stat status {};
    if (stat(configuration.onChange.c_str(), &status) != 0) {
        const int error = errno;
        throw ConfigurationError(configuration.path + ": on_change " + configuration.onChange +
                                 ": " + std::strerror(error));
    }
    if (!S_ISREG(status.st_mode) || access(configuration.onChange.c_str(), X_OK) != 0) {
        throw ConfigurationError(configuration.path + ": on_change " + configuration.onChange +
                                 ": not a program this user may run");
    }
}

// The folder of `path`, with its slash: where a relative token_file is looked for.
std::string FolderOf(const std::string& path) {
    // "/etc/morvex/morvexd.conf" gives "/etc/morvex/", and a bare "morvexd.conf" gives "./".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The whole file at `path`, which must be a regular one of at most kLargestFile bytes; nothing
// when `missingAllowed` and there is no such file.
std::optional<std::string> ReadWholeFile(const std::string& path, bool missingAllowed) {
    // Not blocking, so that a FIFO in its place is refused instead of waited on.
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) {
        const int error = errno;
        if (error == ENOENT && missingAllowed) {
            return std::nullopt;
        }
        throw ConfigurationError(path + ": cannot be read: " + std::strerror(error));
    }
    struct stat status {};
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw ConfigurationError(path + ": not a regular file");
    }
    std::string text = ReadAtMost(file, kLargestFile, path);
    if (text.size() > kLargestFile) {
        throw ConfigurationError(path + ": larger than " + std::to_string(kLargestFile) +
                                 " bytes; not a configuration file");
    }
    return text;
}

// The environment variable of a key: MORVEX_ and the key in capitals.
std::string VariableOf(std::string_view key) {
    std::string name = "MORVEX_";
    for (const char c : key) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return name;
}

} // namespace

Configuration ParseConfiguration(std::string_view text, const std::string& path) {
    Collected collected;
    const std::optional<IniFailure> failure =
        ReadIni(text, [&](std::string_view section, std::string_view key, std::string_view value) {
            if (section != kSection) {
                return Refusal(section.empty()
                                   ? "\"" + std::string(key) + "\" stands before [morvexd]"
                                   : "unknown section [" + std::string(section) + "]");
            }
            if (key != "token" && !IsKnownKey(key)) {
                return Refusal("unknown key \"" + std::string(key) + "\" in [morvexd]");
            }
            return TakeValue(collected, key, value);
        });
    if (failure) {
        throw ConfigurationError(path + ":" + std::to_string(failure->line) + ": " + failure->what);
    }
    CheckWhole(collected, path, path + ": no hostname in [morvexd]");
    Configuration& configuration = collected.configuration;
    configuration.path = path;
    if (!configuration.tokenFile.empty() && configuration.tokenFile.front() != '/') {
        configuration.tokenFile = FolderOf(path) + configuration.tokenFile;
    }
    return configuration;
}

Configuration ConfigurationFromEnvironment() {
    Collected collected;
    if (std::getenv(VariableOf("token").c_str()) != nullptr) {
        throw ConfigurationError(
            "MORVEX_TOKEN: the token is never taken from the environment, where any process of "
            "the user can read it: give it as the credential morvex-token, or name a file of its "
            "own with MORVEX_TOKEN_FILE");
    }
    for (const std::string_view key : kKeys) {
        const std::string variable = VariableOf(key);
        const char* value = std::getenv(variable.c_str());
        if (value == nullptr) {
            continue;
        }
        // Trimmed as the file's values are.
        std::string_view text(value);
        const std::size_t first = text.find_first_not_of(" \t");
        text = first == std::string_view::npos
                   ? std::string_view()
                   : text.substr(first, text.find_last_not_of(" \t") - first + 1);
        if (text.find_first_of("\r\n") != std::string_view::npos) {
            throw ConfigurationError(variable + ": holds a line end");
        }
        if (const Refusal refusal = TakeValue(collected, key, text)) {
            throw ConfigurationError(variable + ": " + *refusal);
        }
    }
    CheckWhole(collected, kEnvironmentSource,
               std::string("no configuration: ") + kDefaultConfigurationPath +
                   " does not exist and MORVEX_HOSTNAME is not set");
    Configuration& configuration = collected.configuration;
    configuration.path = kEnvironmentSource;
    if (!configuration.tokenFile.empty() && configuration.tokenFile.front() != '/') {
        throw ConfigurationError("MORVEX_TOKEN_FILE must be an absolute path, not \"" +
                                 configuration.tokenFile + "\"");
    }
    CheckProgram(configuration);
    return configuration;
}

Configuration ReadConfiguration(const std::string& path, bool named) {
    const bool mayBeMissing = !named && path == kDefaultConfigurationPath;
    const std::optional<std::string> text = ReadWholeFile(path, mayBeMissing);
    if (!text) {
        return ConfigurationFromEnvironment();
    }
    Configuration configuration = ParseConfiguration(*text, path);
    CheckProgram(configuration);
    return configuration;
}

std::string StateFolder(const Configuration& configuration) {
    if (!configuration.stateDir.empty()) {
        return configuration.stateDir;
    }
    if (const char* folders = std::getenv("STATE_DIRECTORY");
        folders != nullptr && *folders == '/') {
        // systemd lists one folder per StateDirectory= entry, separated by colons.
        const std::string_view list(folders);
        return std::string(list.substr(0, list.find(':')));
    }
    if (configuration.path == kDefaultConfigurationPath ||
        configuration.path == kEnvironmentSource) {
        return kSystemStateFolder;
    }
    if (const char* state = std::getenv("XDG_STATE_HOME"); state != nullptr && *state == '/') {
        return std::string(state) + "/morvex";
    }
    if (const char* home = std::getenv("HOME"); home != nullptr && *home == '/') {
        return std::string(home) + "/.local/state/morvex";
    }
    return {};
}

std::string HostnameList(const Configuration& configuration) {
    std::string list;
    for (const std::string& hostname : configuration.hostnames) {
        list += (list.empty() ? "" : ", ") + hostname;
    }
    return list;
}

} // namespace morvex::daemon
