#include "common/Utf8Repair.h"

namespace morvex {
namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

struct LeadByte {
    std::size_t trailing; // continuation bytes that must follow
    unsigned char low;    // range of the first continuation byte, which rules out overlong
    unsigned char high;   // forms, surrogates and code points past U+10FFFF
};

// The lead byte's shape; `trailing` is 0 for an ASCII byte and for a byte that cannot lead.
LeadByte ClassifyLead(unsigned char lead) {
    if (lead >= 0xC2 && lead <= 0xDF) {
        return {1, 0x80, 0xBF};
    }
    if (lead == 0xE0) {
        return {2, 0xA0, 0xBF};
    }
    if (lead == 0xED) {
        return {2, 0x80, 0x9F};
    }
    if (lead >= 0xE1 && lead <= 0xEF) {
        return {2, 0x80, 0xBF};
    }
    if (lead == 0xF0) {
        return {3, 0x90, 0xBF};
    }
    if (lead >= 0xF1 && lead <= 0xF3) {
        return {3, 0x80, 0xBF};
    }
    if (lead == 0xF4) {
        return {3, 0x80, 0x8F};
    }
    return {0, 0, 0};
}

// How many bytes from the start of `text` fit the pattern its lead byte begins (at least 1).
std::size_t MatchedPrefix(std::string_view text, const LeadByte& shape) {
    std::size_t matched = 1;
    for (; matched <= shape.trailing && matched < text.size(); ++matched) {
        const auto byte = static_cast<unsigned char>(text[matched]);
        const unsigned char low = matched == 1 ? shape.low : 0x80;
        const unsigned char high = matched == 1 ? shape.high : 0xBF;
        if (byte < low || byte > high) {
            break;
        }
    }
    return matched;
}

} // namespace

std::size_t WellFormedUtf8Length(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80) {
        return 1;
    }
    const LeadByte shape = ClassifyLead(lead);
    if (shape.trailing == 0) {
        return 0;
    }
    const std::size_t matched = MatchedPrefix(text, shape);
    return matched == shape.trailing + 1 ? matched : 0;
}

std::string RepairUtf8(std::string_view text) {
    std::string repaired;
    repaired.reserve(text.size());
    while (!text.empty()) {
        const std::size_t length = WellFormedUtf8Length(text);
        if (length > 0) {
            repaired.append(text.substr(0, length));
            text.remove_prefix(length);
            continue;
        }
        const LeadByte shape = ClassifyLead(static_cast<unsigned char>(text.front()));
        const std::size_t skipped = shape.trailing == 0 ? 1 : MatchedPrefix(text, shape);
        repaired.append(kReplacementCharacter);
        text.remove_prefix(skipped);
    }
    return repaired;
}

} // namespace morvex
