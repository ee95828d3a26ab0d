/*
 * Turns the daemon's INI file into a checked Configuration or throws ConfigurationError.
 * ReadConfiguration loads the bytes through ReadWholeFile and hands them to ParseConfiguration,
 * which has ReadIni call Take for each key. Take stores the value in a Collected or returns the
 * reason for refusing it, and that reason comes back with its line number. What only the whole
 * text can show, such as a hostname that never appeared, is checked after ReadIni ends without a
 * failure.
 */
#include "daemon/Configuration.h"

#include "common/UniqueFd.h"
#include "daemon/FileRead.h"
#include "daemon/IniReader.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>
#include <utility>

namespace morvex::daemon {
namespace {

constexpr std::string_view kSection = "morvexd";
// Far beyond any configuration of two keys and their comments.
constexpr std::size_t kLargestFile = 64 * 1024;

// What the reading collects from the values, one at a time.
struct Collected {
    Configuration configuration;
    bool sawHostname = false;
    bool sawTokenFile = false;
};

std::optional<std::string> Take(Collected& collected, std::string_view section,
                                std::string_view key, std::string_view value) {
    if (section != kSection) {
        return section.empty() ? "\"" + std::string(key) + "\" stands before [morvexd]"
                               : "unknown section [" + std::string(section) + "]";
    }
    if (key == "hostname") {
        // The exchange sets the flag and yields its earlier state, so a second hostname line is
        // refused even when it repeats the same value.
        if (std::exchange(collected.sawHostname, true)) {
            return "hostname is given twice";
        }
        if (value.empty()) {
            return "hostname is empty";
        }
        collected.configuration.hostname = value;
        return std::nullopt;
    }
    if (key == "token_file") {
        if (std::exchange(collected.sawTokenFile, true)) {
            return "token_file is given twice";
        }
        if (value.empty()) {
            return "token_file is empty";
        }
        collected.configuration.tokenFile = value;
        return std::nullopt;
    }
    // Gets its own hint instead of the unknown-key text; the value is left out, so the error does
    // not repeat the token.
    if (key == "token") {
        return "the token does not belong in the configuration file: give it as the credential "
               "morvex-token, or name a file of its own with token_file";
    }
    return "unknown key \"" + std::string(key) + "\" in [morvexd]";
}

// The folder of `path`, with its slash: where a relative token_file is looked for.
std::string FolderOf(const std::string& path) {
    // "/etc/morvex/morvexd.conf" gives "/etc/morvex/", and a bare "morvexd.conf" gives "./".
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

// The whole file at `path`, which must be a regular one of at most kLargestFile bytes.
std::string ReadWholeFile(const std::string& path) {
    // Not blocking, so that a FIFO in its place is refused instead of waited on.
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file) {
        // Saved first, because building the message may allocate and change errno.
        const int error = errno;
        throw ConfigurationError(path + ": cannot be read: " + std::strerror(error));
    }
    struct stat status {};
    // Asks the open descriptor, not the path, so the file checked is the one that is read.
    if (fstat(file.Get(), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw ConfigurationError(path + ": not a regular file");
    }
    // Up to 65537 bytes can come back; that one byte over the limit is what shows the file is too
    // large.
    std::string text = ReadAtMost(file, kLargestFile, path);
    if (text.size() > kLargestFile) {
        throw ConfigurationError(path + ": larger than " + std::to_string(kLargestFile) +
                                 " bytes; not a configuration file");
    }
    return text;
}

} // namespace

Configuration ParseConfiguration(std::string_view text, const std::string& path) {
    Collected collected;
    const std::optional<IniFailure> failure =
        ReadIni(text, [&](std::string_view section, std::string_view key, std::string_view value) {
            return Take(collected, section, key, value);
        });
    if (failure) {
        throw ConfigurationError(path + ":" + std::to_string(failure->line) + ": " + failure->what);
    }
    if (!collected.sawHostname) {
        throw ConfigurationError(path + ": no hostname in [morvexd]");
    }
    Configuration& configuration = collected.configuration;
    configuration.path = path;
    // The empty test guards front() and keeps "no token file" empty instead of turning it into a
    // folder name.
    if (!configuration.tokenFile.empty() && configuration.tokenFile.front() != '/') {
        configuration.tokenFile = FolderOf(path) + configuration.tokenFile;
    }
    return configuration;
}

Configuration ReadConfiguration(const std::string& path) {
    return ParseConfiguration(ReadWholeFile(path), path);
}

} // namespace morvex::daemon
