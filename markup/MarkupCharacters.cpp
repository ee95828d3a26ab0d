#include "markup/MarkupCharacters.h"

#include <algorithm>

namespace morvex {
namespace {

// The one case-insensitive form of a character, as far as ASCII letters are concerned: only the
// ASCII letters themselves and two compatibility letters fold onto them.
char16_t FoldedForAsciiLetters(char16_t c) {
    if (c >= u'A' && c <= u'Z') {
        return static_cast<char16_t>(c - u'A' + u'a');
    }
    if (c == u'\u017F') {
        return u's';
    }
    if (c == u'\u212A') {
        return u'k';
    }
    return c;
}

} // namespace

bool IsMarkupSpace(char16_t c) {
    if (c == u' ' || (c >= u'\t' && c <= u'\r')) {
        return true;
    }
    switch (c) {
    case u'\u0085':
    case u'\u00A0':
    case u'\u1680':
    case u'\u2028':
    case u'\u2029':
    case u'\u202F':
    case u'\u205F':
    case u'\u3000':
        return true;
    default:
        return c >= u'\u2000' && c <= u'\u200A';
    }
}

std::u16string_view TrimmedOfMarkupSpace(std::u16string_view text) {
    while (!text.empty() && IsMarkupSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && IsMarkupSpace(text.back())) {
        text.remove_suffix(1);
    }
    return text;
}

bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word) {
    return std::ranges::equal(text, word, [](char16_t a, char16_t b) {
        return FoldedForAsciiLetters(a) == FoldedForAsciiLetters(b);
    });
}

} // namespace morvex
