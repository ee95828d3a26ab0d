/*
 * Turns the markup's attribute texts into colours, lengths, font sizes, thicknesses and font
 * weights, or into nothing when a text does not fit. The numeric parsers build on one another: a
 * thickness is cut into pieces that each go through the length parser, a font size is a length
 * with a stricter lower bound, and a length rests on ParseNumber. Colours branch on a leading #,
 * and weights come from a fixed table. No state is kept between calls.
 */
#include "markup/MarkupValues.h"

#include "markup/MarkupCharacters.h"
#include "markup/MarkupColorNames.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

namespace morvex {
namespace {

// Far beyond any box of the program; keeps a stray value from asking for an enormous font.
constexpr double kLongestLength = 1000;

bool IsAsciiLetter(char16_t c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::optional<std::uint8_t> HexDigit(char16_t c) {
    if (c >= u'0' && c <= u'9') {
        return static_cast<std::uint8_t>(c - u'0');
    }
    if (c >= u'a' && c <= u'f') {
        return static_cast<std::uint8_t>(c - u'a' + 10);
    }
    if (c >= u'A' && c <= u'F') {
        return static_cast<std::uint8_t>(c - u'A' + 10);
    }
    return std::nullopt;
}

std::optional<MarkupColor> ParseHexColor(std::u16string_view digits) {
    const std::size_t count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8) {
        return std::nullopt;
    }
    // The short forms stand for doubled digits: #f80 is #ff8800.
    const bool doubled = count <= 4;
    std::vector<std::uint8_t> channels; // alpha (when given), red, green, blue
    for (std::size_t i = 0; i < count; i += doubled ? 1 : 2) {
        const std::optional<std::uint8_t> high = HexDigit(digits[i]);
        // In the short forms both halves come from the same digit, so f gives 15 * 16 + 15 = 255.
        // In the long forms i + 1 stays in range because the count is even.
        const std::optional<std::uint8_t> low = HexDigit(digits[doubled ? i : i + 1]);
        if (!high || !low) {
            return std::nullopt;
        }
        channels.push_back(static_cast<std::uint8_t>(*high * 16 + *low));
    }
    // Three channels mean that no alpha was written; an opaque one goes in front so that the
    // indexes below hold for either form.
    if (channels.size() == 3) {
        channels.insert(channels.begin(), 0xff);
    }
    // Alpha is written first but stored last: #8f00 gives the channels 88, ff, 00, 00, hence red
    // ff, green 00, blue 00, alpha 88.
    return MarkupColor{channels[1], channels[2], channels[3], channels[0]};
}

// A number as C writes one ("12", "+.5", "1.5e-3"); a leading minus may also be U+2212, the
// minus sign. Nothing for an infinity or NaN, or a number too small or too large for a double.
std::optional<double> ParseNumber(std::u16string_view text) {
    std::string ascii;
    ascii.reserve(text.size());
    if (!text.empty() &&
        (text.front() == u'+' || text.front() == u'-' || text.front() == u'\u2212')) {
        // from_chars takes a leading minus but no plus, so a plus is dropped and U+2212 becomes
        // the ASCII minus.
        if (text.front() != u'+') {
            ascii += '-';
        }
        text.remove_prefix(1);
        // One sign only: from_chars would take a second minus as the number's own.
        if (!text.empty() && (text.front() == u'+' || text.front() == u'-')) {
            return std::nullopt;
        }
    }
    // Beyond 0x7f the cast to char could turn another character into a digit (U+0131 would become
    // 1). A second U+2212 is refused here too.
    for (const char16_t c : text) {
        if (c > 0x7f) {
            return std::nullopt;
        }
        ascii += static_cast<char>(c);
    }
    double value = 0;
    const char* const end = ascii.data() + ascii.size();
    const auto [stop, error] = std::from_chars(ascii.data(), end, value);
    // from_chars stops at the first character it cannot use, so "12px" leaves `stop` short of
    // `end` and is refused as a whole.
    if (error != std::errc() || stop != end || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

} // namespace

std::optional<MarkupColor> ParseMarkupColor(std::u16string_view text) {
    text = TrimmedOfMarkupSpace(text);
    if (text.starts_with(u'#')) {
        return ParseHexColor(text.substr(1));
    }
    // all_of holds for an empty text, so that case needs its own test.
    if (text.empty() || !std::ranges::all_of(text, IsAsciiLetter)) {
        return std::nullopt;
    }
    return MarkupColorNamed(text);
}

std::optional<double> ParseMarkupLength(std::u16string_view text) {
    const std::optional<double> value = ParseNumber(TrimmedOfMarkupSpace(text));
    if (!value || *value < 0 || *value > kLongestLength) {
        return std::nullopt;
    }
    return value;
}

std::optional<double> ParseMarkupFontSize(std::u16string_view text) {
    const std::optional<double> size = ParseMarkupLength(text);
    // Trimming and the upper bound are done by now; only zero is left to refuse.
    if (!size || *size <= 0) {
        return std::nullopt;
    }
    return size;
}

std::optional<MarkupThickness> ParseMarkupThickness(std::u16string_view text) {
    std::vector<double> values;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = start;
        while (end < text.size() && text[end] != u',' && !IsMarkupSpace(text[end])) {
            ++end;
        }
        // Two separators in a row, as in "4, 2", leave an empty piece between them, which is
        // skipped and not counted as a value.
        if (end > start) {
            const std::optional<double> value = ParseMarkupLength(text.substr(start, end - start));
            if (!value) {
                return std::nullopt;
            }
            values.push_back(*value);
        }
        // Steps over the separator. After the last piece this is one past the size, which the
        // loop's condition takes as the end.
        start = end + 1;
    }
    // The count alone picks the form: "4,2" gives left 4, top 2, right 4, bottom 2. No values,
    // three, or more than four are refused.
    switch (values.size()) {
    case 1:
        return MarkupThickness{values[0], values[0], values[0], values[0]};
    case 2:
        return MarkupThickness{values[0], values[1], values[0], values[1]};
    case 4:
        return MarkupThickness{values[0], values[1], values[2], values[3]};
    default:
        return std::nullopt;
    }
}

std::optional<MarkupFontWeight> ParseMarkupFontWeight(std::u16string_view text) {
    using enum MarkupFontWeight;
    static constexpr std::array<std::pair<std::u16string_view, MarkupFontWeight>, 16> kWeights{{
        {u"Thin", Thin},
        {u"ExtraLight", ExtraLight},
        {u"UltraLight", ExtraLight},
        {u"Light", Light},
        {u"Normal", Normal},
        {u"Regular", Normal},
        {u"Medium", Medium},
        {u"DemiBold", DemiBold},
        {u"SemiBold", DemiBold},
        {u"Bold", Bold},
        {u"ExtraBold", ExtraBold},
        {u"UltraBold", ExtraBold},
        {u"Black", Black},
        {u"Heavy", Black},
        {u"ExtraBlack", Black},
        {u"UltraBlack", Black},
    }};
    text = TrimmedOfMarkupSpace(text);
    for (const auto& [name, weight] : kWeights) {
        if (EqualsIgnoringCase(text, name)) {
            return weight;
        }
    }
    return std::nullopt;
}

} // namespace morvex
