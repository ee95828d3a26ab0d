#pragma once

#include <cstddef>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace morvex::daemon {

// A configuration or token that cannot be used: one line saying what and where.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Which address family each host name is updated over.
enum class FamilyChoice {
    kAny,  // the system chooses
    kIpv4, // every request over IPv4
    kIpv6, // every request over IPv6
    kBoth, // each update twice, once over each: the service's A and AAAA records
};

// The daemon's configuration (INI): the section [morvexd] with `hostname` (one or several) and
// the optional keys below. The token itself never stands there.
struct Configuration {
    std::string path; // the file it was read from, or kEnvironmentSource
    std::vector<std::string> hostnames;
    FamilyChoice addressFamily = FamilyChoice::kAny;
    // Empty, or an absolute path (a relative one is taken from path's folder).
    std::string tokenFile;
    std::string onChange;   // empty, or the absolute path of a program run on an address change
    std::string notifyUrl;  // empty, or an http:// or https:// URL posted to on a change
    std::string notifyBody; // empty (the default JSON object), or the post's template
    std::string stateDir;   // empty (see StateFolder), or an absolute path
};

inline constexpr const char* kDefaultConfigurationPath = "/etc/morvex/morvexd.conf";
// Where a configuration read from MORVEX_ variables says it came from.
inline constexpr const char* kEnvironmentSource = "the environment";
// The state of the system's daemon (the unit's StateDirectory=morvexd).
inline constexpr const char* kSystemStateFolder = "/var/lib/morvexd";
inline constexpr std::size_t kMostHostnames = 32;

// The configuration file at `path`, a regular file of at most 64 KiB (see ParseConfiguration).
// When `path` is the default one and was not named on the command line (`named` false), and no
// file is there, the configuration comes from the environment instead
// (ConfigurationFromEnvironment).
Configuration ReadConfiguration(const std::string& path, bool named);

// Checks the text of a configuration file read from `path` (IniReader says how it is read).
// Throws ConfigurationError, naming `path` and the line, for a line that is not INI or is too long
// to be read whole, a section or key it does not know, a key given twice, a token in the file, a
// value a key does not take, or a missing host name; nothing of a refused text is used.
Configuration ParseConfiguration(std::string_view text, const std::string& path);

// The configuration from MORVEX_HOSTNAME, MORVEX_ADDRESS_FAMILY, MORVEX_ON_CHANGE,
// MORVEX_NOTIFY_URL, MORVEX_NOTIFY_BODY, MORVEX_STATE_DIR and MORVEX_TOKEN_FILE (containers are
// configured so), with the file's checks; a MORVEX_TOKEN is refused as the file's token key is.
Configuration ConfigurationFromEnvironment();

// Where the daemon keeps its state: state_dir; else systemd's $STATE_DIRECTORY; else, for the
// system's configuration (the default file, or the environment in its place), kSystemStateFolder;
// else $XDG_STATE_HOME/morvex (~/.local/state/morvex). Empty when none of them can be had.
std::string StateFolder(const Configuration& configuration);

// The host names as one text for messages: "a.example, b.example".
std::string HostnameList(const Configuration& configuration);

} // namespace morvex::daemon
