#pragma once

#include <string_view>

namespace morvex {

// How the markup's attribute values are read character by character. The Qt program read them
// with Qt's own rules before the reading was shared, and a text it took must still be taken on
// every system; the Linux tests compare each rule with Qt's, so the two never drift apart.

// A blank around or between values: the C0 blanks (tab to carriage return), the space, U+0085,
// and the Unicode space, line and paragraph separators (U+00A0, U+3000 and the like).
bool IsMarkupSpace(char16_t c);

// `text` without the blanks at its two ends.
std::u16string_view TrimmedOfMarkupSpace(std::u16string_view text);

// Whether `text` is `word` (ASCII) in any letter case. As Unicode's simple case folding
// has it, U+017F (long s) counts as an s and U+212A (Kelvin sign) as a k.
bool EqualsIgnoringCase(std::u16string_view text, std::u16string_view word);

} // namespace morvex
