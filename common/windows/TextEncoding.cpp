#include "common/TextEncoding.h"

#include "common/windows/WideText.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <climits>
#include <optional>

namespace morvex {
namespace {

struct NamedCodePage {
    std::string_view name;
    UINT codePage;
};

// Encodings by the names iconv gives them, for the code pages Windows has; "CP<number>" and
// "WINDOWS-<number>" name a code page directly.
constexpr std::array<NamedCodePage, 7> kNamedCodePages{{
    {"UTF-8", CP_UTF8},
    {"GBK", 936},
    {"GB18030", 54936},
    {"BIG5", 950},
    {"SHIFT_JIS", 932},
    {"ISO-8859-1", 28591},
    {"US-ASCII", 20127},
}};

// Code pages that hold every character; Windows takes neither flags nor a default for them.
bool HoldsEverything(UINT codePage) {
    return codePage == CP_UTF8 || codePage == 54936;
}

bool SameLetters(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) {
        return std::toupper(static_cast<unsigned char>(x)) ==
               std::toupper(static_cast<unsigned char>(y));
    });
}

std::optional<UINT> NumberAfter(std::string_view prefix, std::string_view name) {
    if (name.size() <= prefix.size() || !SameLetters(name.substr(0, prefix.size()), prefix)) {
        return std::nullopt;
    }
    const std::string_view digits = name.substr(prefix.size());
    UINT number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    if (error != std::errc{} || end != digits.data() + digits.size()) {
        return std::nullopt;
    }
    return number;
}

std::optional<UINT> CodePageNamed(std::string_view name) {
    std::optional<UINT> codePage = NumberAfter("CP", name);
    if (!codePage) {
        codePage = NumberAfter("WINDOWS-", name);
    }
    for (const auto& named : kNamedCodePages) {
        if (!codePage && SameLetters(name, named.name)) {
            codePage = named.codePage;
        }
    }
    if (!codePage || !IsValidCodePage(*codePage)) {
        return std::nullopt;
    }
    return codePage;
}

// `wide` in `codePage`; `lossy` tells whether a character had no form there. Nothing when
// Windows refuses the conversion.
std::optional<std::string> Narrow(std::wstring_view wide, UINT codePage, bool& lossy) {
    const int size = static_cast<int>(wide.size());
    const bool whole = HoldsEverything(codePage);
    const DWORD flags = whole ? 0 : WC_NO_BEST_FIT_CHARS;
    BOOL usedDefault = FALSE;
    BOOL* const used = whole ? nullptr : &usedDefault;
    const int length =
        WideCharToMultiByte(codePage, flags, wide.data(), size, nullptr, 0, nullptr, used);
    if (length <= 0) {
        return std::nullopt;
    }
    std::string narrow(static_cast<std::size_t>(length), '\0');
    WideCharToMultiByte(codePage, flags, wide.data(), size, narrow.data(), length, nullptr, used);
    lossy = usedDefault != FALSE;
    return narrow;
}

} // namespace

std::string AnsiEncodingName() {
    // The program's narrow texts reach the system only through the wide calls, widened from UTF-8
    // (WideText): UTF-8 they stay, also where Windows (10 before 1903) ignores the manifest's
    // request for UTF-8 as the active code page and keeps the system's own.
    return "UTF-8";
}

std::string EncodeUtf8(std::string_view wellFormed, const char* encoding) {
    const std::optional<UINT> codePage = CodePageNamed(encoding);
    if (!codePage || wellFormed.size() > INT_MAX / 2) {
        return {};
    }
    const std::wstring wide = Utf8ToWide(wellFormed);
    bool lossy = false;
    const std::optional<std::string> whole = Narrow(wide, *codePage, lossy);
    if (!whole) {
        return {};
    }
    if (!lossy) {
        return *whole;
    }
    // Some character has no form there: one "?" for each such character (a surrogate pair is
    // one character), whatever Windows would put in its place.
    std::string narrow;
    for (std::size_t at = 0; at < wide.size();) {
        const std::size_t units =
            IS_HIGH_SURROGATE(wide[at]) && at + 1 < wide.size() && IS_LOW_SURROGATE(wide[at + 1])
                ? 2
                : 1;
        bool missing = false;
        const std::optional<std::string> one =
            Narrow(std::wstring_view(wide).substr(at, units), *codePage, missing);
        narrow += one && !missing ? *one : "?";
        at += units;
    }
    return narrow;
}

} // namespace morvex
