/*
 * Reads a descriptor until end of file or one byte past the limit, carrying on after short reads
 * and interrupted calls.
 */
#include "daemon/FileRead.h"

#include "daemon/Configuration.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace morvex::daemon {

std::string ReadAtMost(const UniqueFd& file, std::size_t limit, const std::string& what) {
    // The extra byte makes a file of exactly the limit differ from a longer one, which fills the
    // whole buffer.
    std::string text(limit + 1, '\0');
    std::size_t length = 0;
    while (length < text.size()) {
        const ssize_t got = read(file.Get(), text.data() + length, text.size() - length);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            const int error = errno;
            throw ConfigurationError(what + ": cannot be read: " + std::strerror(error));
        }
        if (got == 0) {
            break;
        }
        length += static_cast<std::size_t>(got);
    }
    text.resize(length);
    return text;
}

} // namespace morvex::daemon
