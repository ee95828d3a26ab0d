#include "app/ApplicationName.h"

#include <unistd.h>

namespace morvex {

std::string ExecutablePath() {
    // The link gives no size hint; grow the buffer until the whole path fits.
    std::string path(256, '\0');
    for (;;) {
        const ssize_t length = readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0) {
            return {};
        }
        if (static_cast<std::size_t>(length) < path.size()) {
            path.resize(static_cast<std::size_t>(length));
            return path;
        }
        path.resize(path.size() * 2);
    }
}

std::string ApplicationName() {
    static const std::string name = [] {
        const std::string path = ExecutablePath();
        const std::string file = path.substr(path.rfind('/') + 1);
        return file.empty() ? std::string(kDefaultApplicationName) : file;
    }();
    return name;
}

} // namespace morvex
