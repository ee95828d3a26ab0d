#include "app/linux/AutoStartEntry.h"

#include "LauncherEntry.h"

#include <array>
#include <vector>

namespace morvex {
namespace {

constexpr std::string_view kEntryGroup = "[Desktop Entry]";
// The keys by which a user (or the desktop's session settings) turns the entry off; kept as found.
constexpr std::array<std::string_view, 2> kUserKeys = {"Hidden", "X-GNOME-Autostart-enabled"};
// The keys of the launcher that the entry carries too, with their translations, so that the
// desktop's session settings show the program as its menu does.
constexpr std::array<std::string_view, 5> kLauncherKeys = {"Type", "Name", "GenericName", "Comment",
                                                           "Icon"};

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

} // namespace

std::string AutoStartEntryText(std::string_view executable, std::string_view existing) {
    return EntryText(executable, MainGroupLines(existing, kUserKeys));
}

} // namespace morvex
