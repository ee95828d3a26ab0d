/*
 * Checks a text before the system's XML parser reads it: that it holds only characters XML allows,
 * and that each & outside comments, CDATA sections and processing instructions starts a reference
 * XML can resolve by itself. The characters are checked first, over the whole text, then a second
 * pass looks for references. Tags and their nesting are not checked here. The Windows reader
 * relies on the result: its name checks accept either half of a surrogate pair because lone halves
 * have been refused here.
 */
#include "markup/windows/XmlTextCheck.h"

#include <array>

namespace morvex {
namespace {

bool IsXmlCharacter(char32_t c) {
    return c == u'\t' || c == u'\n' || c == u'\r' || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

bool IsHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}

bool IsLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}

bool HasOnlyXmlCharacters(std::u16string_view xml) {
    for (std::size_t i = 0; i < xml.size(); ++i) {
        char32_t c = xml[i];
        // A pair is joined into one character: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 =
        // 0x1F600. A lone half keeps its own value, which IsXmlCharacter refuses.
        if (IsHighSurrogate(xml[i]) && i + 1 < xml.size() && IsLowSurrogate(xml[i + 1])) {
            c = 0x10000 + ((c - 0xD800) << 10) + (xml[i + 1] - 0xDC00);
            ++i;
        }
        if (!IsXmlCharacter(c)) {
            return false;
        }
    }
    return true;
}

// The value of a character reference's digits, or 0 (no character) when they are none or name
// no character of Unicode.
char32_t ReferencedCharacter(std::u16string_view digits, unsigned base) {
    if (digits.empty()) {
        return 0;
    }
    char32_t value = 0;
    for (const char16_t c : digits) {
        // `base` itself marks a character that is no digit; a letter in a decimal reference keeps
        // it and is refused below.
        unsigned digit = base;
        if (c >= u'0' && c <= u'9') {
            digit = c - u'0';
        } else if (base == 16 && c >= u'a' && c <= u'f') {
            digit = c - u'a' + 10;
        } else if (base == 16 && c >= u'A' && c <= u'F') {
            digit = c - u'A' + 10;
        }
        if (digit >= base) {
            return 0;
        }
        value = value * base + digit;
        // Checked after each digit, so `value` cannot overflow however many digits follow.
        if (value > 0x10FFFF) {
            return 0;
        }
    }
    return value;
}

// Whether the reference at the start of `text` (which starts with &) is sound.
bool IsSoundReference(std::u16string_view text) {
    const std::size_t end = text.find(u';');
    if (end == std::u16string_view::npos) {
        return false;
    }
    // The & is left out: in "&amp;" the semicolon is at 4, and three characters from 1 give "amp".
    // If the semicolon found belongs to later text, the name matches nothing below.
    const std::u16string_view name = text.substr(1, end - 1);
    static constexpr std::array<std::u16string_view, 5> kEntities{u"lt", u"gt", u"amp", u"apos",
                                                                  u"quot"};
    for (const std::u16string_view entity : kEntities) {
        if (name == entity) {
            return true;
        }
    }
    // Must come before the test for # alone, which would match here too and read the x as a
    // decimal digit.
    if (name.starts_with(u"#x")) {
        return IsXmlCharacter(ReferencedCharacter(name.substr(2), 16));
    }
    if (name.starts_with(u"#")) {
        return IsXmlCharacter(ReferencedCharacter(name.substr(1), 10));
    }
    return false;
}

// Where the stretch that starts at `start` and in which & is only a character ends: a comment, a
// CDATA section or a processing instruction. `start` itself when none starts there.
std::size_t EndOfLiteralStretch(std::u16string_view xml, std::size_t start) {
    struct Stretch {
        std::u16string_view open;
        std::u16string_view close;
    };
    static constexpr std::array<Stretch, 3> kStretches{{
        {u"<!--", u"-->"},
        {u"<![CDATA[", u"]]>"},
        {u"<?", u"?>"},
    }};
    const std::u16string_view rest = xml.substr(start);
    for (const Stretch& stretch : kStretches) {
        if (rest.starts_with(stretch.open)) {
            // The search starts behind the opening, so the dashes of "<!-->" do not close the
            // comment they open. `close` counts from `start`, not from the start of the text.
            const std::size_t close = rest.find(stretch.close, stretch.open.size());
            return close == std::u16string_view::npos ? xml.size()
                                                      : start + close + stretch.close.size();
        }
    }
    return start;
}

} // namespace

bool IsSoundXmlText(std::u16string_view xml) {
    if (!HasOnlyXmlCharacters(xml)) {
        return false;
    }
    std::size_t i = 0;
    while (i < xml.size()) {
        if (xml[i] == u'<') {
            const std::size_t end = EndOfLiteralStretch(xml, i);
            // Any other < is passed by one character only, so references in a tag's attribute
            // values are checked as well.
            i = end > i ? end : i + 1;
        } else if (xml[i] == u'&') {
            if (!IsSoundReference(xml.substr(i))) {
                return false;
            }
            ++i;
        } else {
            ++i;
        }
    }
    return true;
}

} // namespace morvex
