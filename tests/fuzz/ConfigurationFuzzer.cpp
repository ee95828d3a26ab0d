// Feeds arbitrary text to the reading of morvexd's configuration file and checks what it promises:
// a text is taken or refused as a whole (a refusal is one line naming the file and a line), a line
// too long to be read whole is never taken in part, and what is taken stands in the text as it is:
// one to 32 distinct host names, none empty or holding a blank, tab, comma, line end or NUL; paths
// that are absolute; a notify URL that is http or https, and a body only with one.
#include "FuzzProperty.h"
#include "daemon/Configuration.h"
#include "daemon/IniReader.h"

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

using morvex::fuzz::Require;

constexpr const char* kPath = "/etc/morvex/morvexd.conf";

bool HasALineTooLong(std::string_view text) {
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (line.ends_with('\r')) {
            line.remove_suffix(1);
        }
        if (line.size() > morvex::daemon::kLongestIniLine) {
            return true;
        }
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return false;
}

bool SameIgnoringCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const morvex::daemon::Configuration taken = morvex::daemon::ParseConfiguration(text, kPath);
        Require(!HasALineTooLong(text), "a line too long to be read whole was taken");
        Require(!taken.hostnames.empty() &&
                    taken.hostnames.size() <= morvex::daemon::kMostHostnames,
                "no host name, or more than the most, was taken");
        for (std::size_t i = 0; i < taken.hostnames.size(); ++i) {
            const std::string& hostname = taken.hostnames[i];
            Require(!hostname.empty(), "an empty host name was taken");
            Require(hostname.find_first_of(std::string_view(" \t,\n\0", 5)) == std::string::npos,
                    "a host name with a blank, a tab, a comma, a line end or a NUL was taken");
            Require(text.find(hostname) != std::string_view::npos,
                    "a host name taken does not stand in the text");
            for (std::size_t j = 0; j < i; ++j) {
                Require(!SameIgnoringCase(hostname, taken.hostnames[j]),
                        "a host name was taken twice");
            }
        }
        for (const std::string* path : {&taken.onChange, &taken.stateDir}) {
            Require(path->empty() || path->starts_with("/"),
                    "a program or folder that is not an absolute path was taken");
        }
        std::string scheme = taken.notifyUrl.substr(0, taken.notifyUrl.find("://") + 1);
        std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        Require(taken.notifyUrl.empty() || scheme == "http:" || scheme == "https:",
                "a notify_url that is not http or https was taken");
        Require(taken.notifyBody.empty() || !taken.notifyUrl.empty(),
                "a notify_body without a notify_url was taken");
        Require(taken.tokenFile.empty() || taken.tokenFile.starts_with("/"),
                "a token file that is not an absolute path");
    } catch (const morvex::daemon::ConfigurationError& refusal) {
        const std::string_view message = refusal.what();
        Require(message.starts_with(kPath), "a refusal that does not name the file");
        Require(message.find('\n') == std::string_view::npos, "a refusal of more than one line");
    }
    return 0;
}
