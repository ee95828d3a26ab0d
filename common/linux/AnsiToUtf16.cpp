/*
 * Decodes one character at a time with mbrtowc, which follows the locale set for the process, and
 * appends each as one or two UTF-16 units.
 */
#include "common/AnsiToUtf16.h"

#include <cwchar>

namespace morvex {
namespace {

void AppendUtf16(std::u16string& out, char32_t code) {
    if (code < 0x10000) {
        out += static_cast<char16_t>(code);
        return;
    }
    // For U+1F600 the remainder is 0xF600: its upper bits 0x3D give 0xD83D and its lower ten bits
    // 0x200 give 0xDE00.
    code -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (code >> 10));
    out += static_cast<char16_t>(0xDC00 + (code & 0x3FF));
}

} // namespace

std::u16string AnsiToUtf16(std::string_view text) {
    constexpr auto kInvalid = static_cast<std::size_t>(-1);
    constexpr auto kIncomplete = static_cast<std::size_t>(-2);
    static_assert(sizeof(wchar_t) == 4, "wide characters hold whole code points here");

    std::u16string wide;
    wide.reserve(text.size());
    std::mbstate_t state{};
    while (!text.empty()) {
        wchar_t character = 0;
        const std::size_t used = std::mbrtowc(&character, text.data(), text.size(), &state);
        if (used == kInvalid || used == kIncomplete || character > 0x10FFFF ||
            (character >= 0xD800 && character <= 0xDFFF)) {
            wide += u'\uFFFD';
            text.remove_prefix(1);
            // A failed call can leave the state in mid-character, which would spoil the decoding
            // of the next byte.
            state = std::mbstate_t{};
            continue;
        }
        AppendUtf16(wide, static_cast<char32_t>(character));
        // A NUL byte is a character of its own; keep the text whole.
        text.remove_prefix(used == 0 ? 1 : used);
    }
    return wide;
}

} // namespace morvex
