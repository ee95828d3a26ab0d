#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace morvex::daemon {

// A configuration or token that cannot be used: one line saying what and where.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The daemon's configuration file (INI): the section [morvexd] with `hostname` and, optionally,
// `token_file`. The token itself never stands there.
struct Configuration {
    std::string path;     // the file it was read from
    std::string hostname; // the host name to keep updated
    std::string
        tokenFile; // empty, or an absolute path (a relative one is taken from path's folder)
};

inline constexpr const char* kDefaultConfigurationPath = "/etc/morvex/morvexd.conf";

// Reads and checks the file at `path`, a regular file of at most 64 KiB (see ParseConfiguration).
Configuration ReadConfiguration(const std::string& path);

// Checks the text of a configuration file read from `path` (IniReader says how it is read).
// Throws ConfigurationError, naming `path` and the line, for a line that is not INI or is too long
// to be read whole, a section or key it does not know, a key given twice, a token in the file, or
// a missing or empty host name; nothing of a refused text is used.
Configuration ParseConfiguration(std::string_view text, const std::string& path);

} // namespace morvex::daemon
