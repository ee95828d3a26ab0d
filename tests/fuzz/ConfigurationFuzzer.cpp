// Feeds arbitrary text to the reading of morvexd's configuration file and checks what it promises:
// a text is taken or refused as a whole (a refusal is one line naming the file and a line), a line
// too long to be read whole is never taken in part, and what is taken stands in the text as it is:
// a non-empty host name with no blank at either end and no line end or NUL in it.
#include "FuzzProperty.h"
#include "daemon/Configuration.h"
#include "daemon/IniReader.h"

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

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const morvex::daemon::Configuration taken = morvex::daemon::ParseConfiguration(text, kPath);
        Require(!HasALineTooLong(text), "a line too long to be read whole was taken");
        const std::string& hostname = taken.hostname;
        Require(!hostname.empty(), "an empty host name was taken");
        Require(!IsBlank(hostname.front()) && !IsBlank(hostname.back()),
                "a host name with a blank at one end was taken");
        Require(hostname.find_first_of(std::string_view("\n\0", 2)) == std::string::npos,
                "a host name with a line end or a NUL was taken");
        Require(text.find(hostname) != std::string_view::npos,
                "the host name taken does not stand in the text");
        Require(taken.tokenFile.empty() || taken.tokenFile.starts_with("/"),
                "a token file that is not an absolute path");
    } catch (const morvex::daemon::ConfigurationError& refusal) {
        const std::string_view message = refusal.what();
        Require(message.starts_with(kPath), "a refusal that does not name the file");
        Require(message.find('\n') == std::string_view::npos, "a refusal of more than one line");
    }
    return 0;
}
