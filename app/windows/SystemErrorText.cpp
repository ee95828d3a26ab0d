/*
 * Turns a system error number into words for a message, falling back to the bare number.
 */
#include "app/windows/SystemErrorText.h"

#include "app/windows/LocalMemory.h"
#include "common/windows/WideText.h"

#include <string_view>

namespace morvex {

std::string SystemErrorText(DWORD error) {
    wchar_t* buffer = nullptr;
    // With ALLOCATE_BUFFER the system stores a pointer through this argument, hence the cast of
    // &buffer.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    // Owned before the checks, so that the early returns free it too.
    const LocalMemory<wchar_t> text(buffer);
    const std::string number = "error " + std::to_string(error);
    if (length == 0 || !text) {
        return number;
    }
    // The system's text is a sentence of its own, with its full stop and line end.
    std::wstring_view words(text.get(), length);
    // "Access is denied.\r\n" becomes "Access is denied", ready for the number in brackets.
    while (!words.empty() && (words.back() == L'\r' || words.back() == L'\n' ||
                              words.back() == L' ' || words.back() == L'.')) {
        words.remove_suffix(1);
    }
    if (words.empty()) {
        return number;
    }
    return WideToUtf8(words) + " (" + number + ")";
}

} // namespace morvex
