/*
 * Splits an INI text into lines and passes each key with its section and value to the handler.
 * ReadIni takes lines off the front of the view, counting them from 1, and remembers the latest
 * section name for the keys that follow. The first bad line or handler refusal ends the reading,
 * but values handed over before it have already reached the handler, so the caller must discard
 * them on failure.
 */
#include "daemon/IniReader.h"

namespace morvex::daemon {
namespace {

constexpr std::string_view kBlanks = " \t\r\f\v";
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
constexpr const char* kNotALine = "not a [section], a key = value line or a comment";

std::string_view Trimmed(std::string_view text) {
    const std::size_t first = text.find_first_not_of(kBlanks);
    if (first == std::string_view::npos) {
        return {};
    }
    // first was found, so the search from the end finds a character too and the length is at least
    // 1.
    return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// Expects trimmed text; a blank line is then empty and counts as a comment, which also makes the
// front() calls after it valid.
bool IsComment(std::string_view line) {
    return line.empty() || line.front() == ';' || line.front() == '#';
}

// `text` up to a `;` that follows a blank: what stands before a comment at the end of a line.
std::string_view BeforeComment(std::string_view text) {
    // "a;b ;c" gives "a;b ": the first ';' follows a letter and is passed over.
    for (std::size_t at = text.find(';'); at != std::string_view::npos;
         at = text.find(';', at + 1)) {
        if (at > 0 && kBlanks.find(text[at - 1]) != std::string_view::npos) {
            return text.substr(0, at);
        }
    }
    return text;
}

} // namespace

std::optional<IniFailure> ReadIni(std::string_view text, const IniValueHandler& onValue) {
    if (text.starts_with(kByteOrderMark)) {
        text.remove_prefix(kByteOrderMark.size());
    }
    std::string section;
    int number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t end = text.find('\n');
        const std::string_view whole = text.substr(0, end);
        // The last line may lack its line end; then the rest is taken, and the loop ends.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        const std::string_view withoutReturn =
            whole.ends_with('\r') ? whole.substr(0, whole.size() - 1) : whole;
        if (withoutReturn.size() > kLongestIniLine) {
            return IniFailure{number, "longer than " + std::to_string(kLongestIniLine) +
                                          " bytes; no line of this file may be"};
        }
        if (withoutReturn.find('\0') != std::string_view::npos) {
            return IniFailure{number, "holds a NUL byte"};
        }
        const std::string_view line = Trimmed(withoutReturn);
        if (IsComment(line)) {
            continue;
        }
        if (line.front() == '[') {
            const std::size_t close = line.find(']');
            // Only a comment may follow the bracket: "[morvexd] ; note" is taken, "[morvexd] x" is
            // not.
            if (close == std::string_view::npos || !IsComment(Trimmed(line.substr(close + 1)))) {
                return IniFailure{number, kNotALine};
            }
            section = Trimmed(line.substr(1, close - 1));
            continue;
        }
        // The first of either sign splits the line, so "token_file = /a:b" keeps "/a:b" as its
        // value.
        const std::size_t delimiter = line.find_first_of("=:");
        const std::string_view key = delimiter == std::string_view::npos
                                         ? std::string_view()
                                         : Trimmed(line.substr(0, delimiter));
        // Covers both a line with no delimiter and one such as "= value".
        if (key.empty()) {
            return IniFailure{number, kNotALine};
        }
        // The comment is cut before trimming, while the blank ahead of ';' is still there: "key =
        // ; note" gives an empty value.
        const std::string_view value = Trimmed(BeforeComment(line.substr(delimiter + 1)));
        if (std::optional<std::string> refusal = onValue(section, key, value)) {
            return IniFailure{number, std::move(*refusal)};
        }
    }
    return std::nullopt;
}

} // namespace morvex::daemon
