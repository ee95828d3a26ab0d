/*
 * Finds the daemon's token and returns it with a description of its source for messages. ReadToken
 * tries the systemd credential first and goes on to the configured token file only when that
 * credential does not exist. Both ways open a descriptor and pass it to ReadTokenFile, which
 * checks the file behind it, reads it, drops one line end and refuses what is left unless it is a
 * single non-empty line. The errors thrown here name the place and leave the content out.
 */
#include "daemon/TokenSource.h"

#include "common/UniqueFd.h"
#include "daemon/FileRead.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace morvex::daemon {
namespace {

// Far beyond any token; a larger file is not one.
constexpr off_t kLongestTokenFile = 4096;

std::string ModeText(mode_t mode) {
    std::array<char, 8> text{};
    std::snprintf(text.data(), text.size(), "%04o", static_cast<unsigned>(mode & 07777));
    return text.data();
}

// Reads the token from an open file, checking the file first when `checkOwner` says so.
std::string ReadTokenFile(const std::string& what, const UniqueFd& file, bool checkOwner) {
    // The checks ask the open descriptor, not the path, so they hold for the very file that is
    // then read, even if the path is replaced meanwhile.
    struct stat status {};
    if (fstat(file.Get(), &status) != 0) {
        const int error = errno;
        throw ConfigurationError(what + ": cannot be read: " + std::strerror(error));
    }
    if (!S_ISREG(status.st_mode)) {
        throw ConfigurationError(what + ": not a regular file");
    }
    if (checkOwner && status.st_uid != geteuid()) {
        throw ConfigurationError(what + ": belongs to uid " + std::to_string(status.st_uid) +
                                 ", not to the service's user (uid " + std::to_string(geteuid()) +
                                 ")");
    }
    // A single group or other bit is enough to refuse: 0640 & 077 leaves 040, while 0600 and 0400
    // leave 0.
    if (checkOwner && (status.st_mode & 077) != 0) {
        throw ConfigurationError(what + ": others may read or write it (mode " +
                                 ModeText(status.st_mode) + "); make it 0600 or 0400");
    }
    if (status.st_size > kLongestTokenFile) {
        throw ConfigurationError(what + ": too large for a token (" +
                                 std::to_string(status.st_size) + " bytes)");
    }
    std::string token = ReadAtMost(file, kLongestTokenFile, what);
    // The size from fstat may be out of date by the time of the read, so the length actually read
    // is checked too.
    if (token.size() > static_cast<std::size_t>(kLongestTokenFile)) {
        throw ConfigurationError(what + ": too large for a token");
    }
    // Just one line end goes: "abc\r\n" becomes "abc", but "abc\n\n" keeps a newline and is
    // refused below.
    if (token.ends_with('\n')) {
        token.pop_back();
        if (token.ends_with('\r')) {
            token.pop_back();
        }
    }
    if (token.empty()) {
        throw ConfigurationError(what + ": empty, no token in it");
    }
    // The explicit length 3 keeps the NUL in the set; without it the view would end before the
    // NUL.
    if (token.find_first_of(std::string_view("\n\r\0", 3)) != std::string::npos) {
        throw ConfigurationError(what + ": holds more than one line; the token is one line");
    }
    return token;
}

} // namespace

Token ReadToken(const Configuration& configuration, const char* credentialsDirectory) {
    if (credentialsDirectory != nullptr && *credentialsDirectory != '\0') {
        const std::string path = std::string(credentialsDirectory) + "/" + kCredentialName;
        const UniqueFd credential(open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
        if (credential) {
            // systemd made it for this service alone; its owner and mode are systemd's.
            const std::string what = std::string("credential ") + kCredentialName;
            return {ReadTokenFile(what, credential, false), what, true};
        }
        // Only a missing credential leads on to token_file. One that is there but cannot be opened
        // is an error, so that another token is not used silently in its place.
        if (const int error = errno; error != ENOENT) {
            throw ConfigurationError(path + ": cannot be read: " + std::strerror(error));
        }
    }
    if (configuration.tokenFile.empty()) {
        throw ConfigurationError(configuration.path + ": no token: no credential " +
                                 kCredentialName + " and no token_file in [morvexd]");
    }
    const std::string& path = configuration.tokenFile;
    // Not blocking, so that a FIFO in its place is refused instead of waited on.
    const UniqueFd file(
        open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW | O_NONBLOCK));
    if (!file) {
        const int error = errno;
        throw ConfigurationError("token file " + path + ": " +
                                 (error == ELOOP
                                      ? std::string("a symbolic link; name the file itself")
                                      : std::string("cannot be read: ") + std::strerror(error)));
    }
    return {ReadTokenFile("token file " + path, file, true), "token file " + path};
}

} // namespace morvex::daemon
