#include "common/AnsiToUtf16.h"

#include "common/Utf8Repair.h"

#include <windows.h>

#include <climits>

namespace morvex {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16");

// Appends `text` widened from UTF-8; false, with nothing appended, when it holds a byte sequence
// that is no character.
bool AppendWidened(std::u16string& wide, std::string_view text) {
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    const std::size_t start = wide.size();
    wide.resize(start + static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, text.data(), size,
                        reinterpret_cast<wchar_t*>(wide.data() + start), length);
    return true;
}

} // namespace

// The program's narrow encoding is UTF-8 whatever the system's code page (see AnsiEncodingName).
std::u16string AnsiToUtf16(std::string_view text) {
    std::u16string wide;
    if (text.empty() || (text.size() <= INT_MAX && AppendWidened(wide, text))) {
        return wide;
    }
    // Some byte starts no character: each character on its own, U+FFFD for each such byte.
    wide.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = WellFormedUtf8Length(text);
        if (length == 0 || !AppendWidened(wide, text.substr(0, length))) {
            wide += u'\uFFFD';
            text.remove_prefix(1);
            continue;
        }
        text.remove_prefix(length);
    }
    return wide;
}

} // namespace morvex
