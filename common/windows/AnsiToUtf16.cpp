#include "common/AnsiToUtf16.h"

#include "common/Utf8Repair.h"

#include <windows.h>

#include <climits>

namespace morvex {
namespace {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wide characters are UTF-16");

// Appends `text` widened from `codePage`; false, with nothing appended, when it holds a byte
// sequence that is no character there.
bool AppendWidened(std::u16string& wide, std::string_view text, UINT codePage) {
    const int size = static_cast<int>(text.size());
    const int length =
        MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size, nullptr, 0);
    if (length <= 0) {
        return false;
    }
    const std::size_t start = wide.size();
    wide.resize(start + static_cast<std::size_t>(length));
    MultiByteToWideChar(codePage, MB_ERR_INVALID_CHARS, text.data(), size,
                        reinterpret_cast<wchar_t*>(wide.data() + start), length);
    return true;
}

// How many bytes the character that starts `text` takes in `codePage`; 0 when it is cut short or
// ill-formed.
std::size_t CharacterLength(std::string_view text, UINT codePage, const CPINFO& info) {
    if (codePage == CP_UTF8) {
        return WellFormedUtf8Length(text);
    }
    if (info.MaxCharSize == 2 && IsDBCSLeadByteEx(codePage, static_cast<BYTE>(text.front()))) {
        return text.size() >= 2 ? 2 : 0;
    }
    return 1;
}

} // namespace

std::u16string AnsiToUtf16(std::string_view text) {
    const UINT codePage = GetACP();
    std::u16string wide;
    if (text.empty() || (text.size() <= INT_MAX && AppendWidened(wide, text, codePage))) {
        return wide;
    }
    // Some byte starts no character: each character on its own, U+FFFD for each such byte.
    CPINFO info{};
    GetCPInfo(codePage, &info);
    wide.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = CharacterLength(text, codePage, info);
        if (length == 0 || !AppendWidened(wide, text.substr(0, length), codePage)) {
            wide += u'\uFFFD';
            text.remove_prefix(1);
            continue;
        }
        text.remove_prefix(length);
    }
    return wide;
}

} // namespace morvex
