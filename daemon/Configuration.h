#pragma once

#include <stdexcept>
#include <string>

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

// Reads and checks the file at `path`. Throws ConfigurationError for a file that cannot be read, a
// line that is not INI, a section or key it does not know, a key given twice, a token in the file,
// or a missing or empty host name.
Configuration ReadConfiguration(const std::string& path);

} // namespace morvex::daemon
