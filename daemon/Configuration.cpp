#include "daemon/Configuration.h"

#include <ini.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string_view>
#include <utility>

namespace morvex::daemon {
namespace {

constexpr std::string_view kSection = "morvexd";

struct CloseFile {
    void operator()(std::FILE* file) const { std::fclose(file); }
};

// What the INI reader's callback collects; its first complaint wins, as the first bad line does.
struct Reading {
    std::FILE* file = nullptr;
    int line = 0; // the line last read
    Configuration configuration;
    bool sawHostname = false;
    bool sawTokenFile = false;
    std::string complaint;
    int complaintLine = 0;
};

int Complain(Reading& reading, std::string text) {
    if (reading.complaint.empty()) {
        reading.complaint = std::move(text);
        reading.complaintLine = reading.line;
    }
    return 0; // the reader then reports this line
}

// Reads one line for the INI reader, counting lines so that a complaint knows its own.
char* ReadLine(char* buffer, int size, void* stream) {
    auto& reading = *static_cast<Reading*>(stream);
    char* const got = std::fgets(buffer, size, reading.file);
    if (got != nullptr) {
        ++reading.line;
    }
    return got;
}

int OnValue(void* user, const char* section, const char* name, const char* value) {
    auto& reading = *static_cast<Reading*>(user);
    const std::string_view key = name;
    if (section != kSection) {
        return Complain(reading, *section == '\0'
                                     ? "\"" + std::string(key) + "\" stands before [morvexd]"
                                     : "unknown section [" + std::string(section) + "]");
    }
    if (key == "hostname") {
        if (std::exchange(reading.sawHostname, true)) {
            return Complain(reading, "hostname is given twice");
        }
        if (*value == '\0') {
            return Complain(reading, "hostname is empty");
        }
        reading.configuration.hostname = value;
        return 1;
    }
    if (key == "token_file") {
        if (std::exchange(reading.sawTokenFile, true)) {
            return Complain(reading, "token_file is given twice");
        }
        if (*value == '\0') {
            return Complain(reading, "token_file is empty");
        }
        reading.configuration.tokenFile = value;
        return 1;
    }
    if (key == "token") {
        return Complain(reading, "the token does not belong in the configuration file: give it as "
                                 "the credential morvex-token, or name a file of its own with "
                                 "token_file");
    }
    return Complain(reading, "unknown key \"" + std::string(key) + "\" in [morvexd]");
}

// The folder of `path`, with its slash: where a relative token_file is looked for.
std::string FolderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

} // namespace

Configuration ReadConfiguration(const std::string& path) {
    const std::unique_ptr<std::FILE, CloseFile> file(std::fopen(path.c_str(), "re"));
    if (!file) {
        throw ConfigurationError(path + ": cannot be read: " + std::strerror(errno));
    }
    struct stat status {};
    if (fstat(fileno(file.get()), &status) != 0 || !S_ISREG(status.st_mode)) {
        throw ConfigurationError(path + ": not a regular file");
    }
    Reading reading;
    reading.file = file.get();
    reading.configuration.path = path;
    const int result = ini_parse_stream(&ReadLine, &reading, &OnValue, &reading);
    if (result < 0) {
        throw ConfigurationError(path + ": cannot be read");
    }
    if (result > 0) {
        throw ConfigurationError(path + ":" + std::to_string(result) + ": " +
                                 (reading.complaintLine == result
                                      ? reading.complaint
                                      : "not a [section], a key = value line or a comment"));
    }
    if (std::ferror(file.get()) != 0) {
        throw ConfigurationError(path + ": cannot be read to its end");
    }
    if (!reading.sawHostname) {
        throw ConfigurationError(path + ": no hostname in [morvexd]");
    }
    std::string& tokenFile = reading.configuration.tokenFile;
    if (!tokenFile.empty() && tokenFile.front() != '/') {
        tokenFile = FolderOf(path) + tokenFile;
    }
    return reading.configuration;
}

} // namespace morvex::daemon
