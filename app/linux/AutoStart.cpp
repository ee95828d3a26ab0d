// The auto-start entry is an XDG autostart desktop entry,
// $XDG_CONFIG_HOME/autostart/morvex.desktop.
#include "app/AutoStart.h"

#include "LauncherEntry.h"
#include "app/ApplicationName.h"
#include "common/UniqueFd.h"
#include "common/DebugPrint.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace morvex {
namespace {

constexpr std::string_view kEntryFileName = "morvex.desktop";
constexpr std::string_view kEntryGroup = "[Desktop Entry]";
// The keys by which a user (or the desktop's session settings) turns the entry off; kept as found.
constexpr std::array<std::string_view, 2> kUserKeys = {"Hidden", "X-GNOME-Autostart-enabled"};
// The keys of the launcher that the entry carries too, with their translations, so that the
// desktop's session settings show the program as its menu does.
constexpr std::array<std::string_view, 5> kLauncherKeys = {"Type", "Name", "GenericName", "Comment",
                                                           "Icon"};

// The autostart folder; empty, with errno set, when neither $XDG_CONFIG_HOME nor $HOME names an
// absolute folder (a relative XDG path is to be ignored).
std::string AutoStartFolder() {
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        return std::string(config) + "/autostart";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return std::string(home) + "/.config/autostart";
    }
    errno = ENOENT;
    return {};
}

// Makes `folder` and any missing parent, new ones private to the user. False with errno set.
bool MakeFolders(const std::string& folder) {
    for (std::size_t end = folder.find('/', 1);; end = folder.find('/', end + 1)) {
        const std::string part = folder.substr(0, end);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) {
            return false;
        }
        if (end == std::string::npos) {
            break;
        }
    }
    struct stat info {};
    if (stat(folder.c_str(), &info) != 0) {
        return false;
    }
    if (!S_ISDIR(info.st_mode)) {
        errno = ENOTDIR;
        return false;
    }
    return true;
}

// Reads the whole file at `path` into `text`. False with errno set; a missing file reads as empty.
bool ReadExisting(const std::string& path, std::string& text) {
    const UniqueFd file(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (!file) {
        return errno == ENOENT;
    }
    std::array<char, 4096> buffer{};
    for (;;) {
        const ssize_t count = read(file.Get(), buffer.data(), buffer.size());
        if (count == 0) {
            return true;
        }
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.append(buffer.data(), static_cast<std::size_t>(count));
    }
}

std::string_view TrimmedKey(std::string_view line) {
    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
        return {};
    }
    std::string_view key = line.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) {
        key.remove_suffix(1);
    }
    return key;
}

// The lines of the main group of an entry whose key, without a locale, is one of `keys`, as they
// stand and in their order.
template <std::size_t N>
std::vector<std::string> MainGroupLines(std::string_view text,
                                        const std::array<std::string_view, N>& keys) {
    std::vector<std::string> kept;
    bool inMainGroup = false;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (line.starts_with('[')) {
            inMainGroup = line == kEntryGroup;
            continue;
        }
        if (!inMainGroup) {
            continue;
        }
        const std::string_view key = TrimmedKey(line);
        const std::string_view unlocalised = key.substr(0, key.find('['));
        for (const std::string_view wanted : keys) {
            if (unlocalised == wanted) {
                kept.emplace_back(line);
            }
        }
    }
    return kept;
}

// The executable's path as the Exec value: quoted as one argument (\ " ` $ escaped with a
// backslash, % doubled so that it is no field code), then escaped as a key-file string, which
// doubles each backslash once more and writes line breaks and tabs as escapes.
std::string ExecValue(std::string_view path) {
    std::string quoted = "\"";
    for (const char c : path) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') {
            quoted += '\\';
        } else if (c == '%') {
            quoted += '%';
        }
        quoted += c;
    }
    quoted += '"';

    std::string value;
    for (const char c : quoted) {
        switch (c) {
        case '\\':
            value += "\\\\";
            break;
        case '\n':
            value += "\\n";
            break;
        case '\t':
            value += "\\t";
            break;
        case '\r':
            value += "\\r";
            break;
        default:
            value += c;
        }
    }
    return value;
}

std::string EntryText(std::string_view executable, const std::vector<std::string>& userChoices) {
    std::string text;
    text.append(kEntryGroup).append("\n");
    for (const std::string& line : MainGroupLines(build::kLauncherEntry, kLauncherKeys)) {
        text.append(line).append("\n");
    }
    text.append("Exec=").append(ExecValue(executable)).append("\n");
    for (const std::string& line : userChoices) {
        text.append(line).append("\n");
    }
    return text;
}

bool WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t count = write(fd, text.data(), text.size());
        if (count < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(count));
    }
    return true;
}

// Writes `text` to a new file beside `path` and renames it over `path`, so that a reader sees the
// old entry or the new one, never a part. False with errno set; no temporary file is left.
bool ReplaceFile(const std::string& path, std::string_view text) {
    std::string temporary = path + ".XXXXXX";
    UniqueFd file(mkostemp(temporary.data(), O_CLOEXEC));
    if (!file) {
        return false;
    }
    const bool written = WriteAll(file.Get(), text) && fsync(file.Get()) == 0;
    const int writeError = errno;
    file.Reset();
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        const int error = written ? errno : writeError;
        unlink(temporary.c_str());
        errno = error;
        return false;
    }
    return true;
}

} // namespace

void RegisterAutoStart() {
    const std::string executable = ExecutablePath();
    if (executable.empty()) {
        return;
    }
    const std::string folder = AutoStartFolder();
    if (folder.empty() || !MakeFolders(folder)) {
        DebugPrint("RegOpenKeyEx Failed %d", errno);
        return;
    }
    const std::string path = folder + "/" + std::string(kEntryFileName);
    // An entry that cannot be read is left alone: rewriting it would lose the user's choice in it.
    std::string existing;
    if (!ReadExisting(path, existing) ||
        !ReplaceFile(path, EntryText(executable, MainGroupLines(existing, kUserKeys)))) {
        DebugPrint("RegSetValueExA Failed %d", errno);
        return;
    }
    DebugPrint("RegSetValueExA  ok");
}

} // namespace morvex
