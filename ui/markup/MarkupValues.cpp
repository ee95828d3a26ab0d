/*
 * Turns the attribute strings of the markup into Qt values, giving an empty optional rather than a
 * default or a clamped value when a string does not fit. Lengths build up in layers: font sizes
 * and the parts of a thickness go through ParseMarkupLength, so its range check holds for both.
 * Colours split on a leading '#': hex digits are decoded here, while names are looked up by
 * QColor. No state is kept between calls.
 */
#include "ui/markup/MarkupValues.h"

#include <QList>
#include <array>
#include <cmath>
#include <utility>

namespace morvex {
namespace {

// Far beyond any box of the program; keeps a stray value from asking for an enormous font.
constexpr qreal kLongestLength = 1000;

bool IsHexDigit(QChar c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
}

bool IsAsciiLetter(QChar c) {
    return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
}

std::optional<QColor> ParseHexColor(QStringView digits) {
    const qsizetype count = digits.size();
    if (count != 3 && count != 4 && count != 6 && count != 8) {
        return std::nullopt;
    }
    QString full;
    for (const QChar c : digits) {
        // Checked one by one because toUInt alone would put up with blanks or a sign.
        if (!IsHexDigit(c)) {
            return std::nullopt;
        }
        // The short forms stand for doubled digits: #f80 is #ff8800.
        full += count <= 4 ? QString(2, c) : QString(c);
    }
    bool ok = false;
    QRgb argb = full.toUInt(&ok, 16);
    if (!ok) {
        return std::nullopt;
    }
    // Six digits carry no alpha, and fromRgba would read the zero top byte as fully transparent:
    // #ff8800 becomes 0xffff8800.
    if (full.size() == 6) {
        argb |= 0xff000000U;
    }
    return QColor::fromRgba(argb);
}

} // namespace

std::optional<QColor> ParseMarkupColor(QStringView text) {
    text = text.trimmed();
    if (text.startsWith(u'#')) {
        return ParseHexColor(text.mid(1));
    }
    // Only plain names: QColor would also take forms the markup does not have.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    for (const QChar c : text) {
        if (!IsAsciiLetter(c)) {
            return std::nullopt;
        }
    }
    const QColor color = QColor::fromString(text);
    if (!color.isValid()) {
        return std::nullopt;
    }
    return color;
}

std::optional<qreal> ParseMarkupLength(QStringView text) {
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > kLongestLength) {
        return std::nullopt;
    }
    return value;
}

std::optional<qreal> ParseMarkupFontSize(QStringView text) {
    const std::optional<qreal> size = ParseMarkupLength(text);
    if (!size || *size <= 0) {
        return std::nullopt;
    }
    return size;
}

std::optional<MarkupThickness> ParseMarkupThickness(QStringView text) {
    QList<qreal> values;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = start;
        while (end < text.size() && text[end] != u',' && !text[end].isSpace()) {
            ++end;
        }
        // An empty run between two separators is skipped, so "4, 2" yields just 4 and 2: left 4,
        // top 2, right 4, bottom 2.
        if (end > start) {
            const std::optional<qreal> value = ParseMarkupLength(text.sliced(start, end - start));
            if (!value) {
                return std::nullopt;
            }
            values.append(*value);
        }
        start = end + 1;
    }
    switch (values.size()) {
    case 1:
        return MarkupThickness{values[0], values[0], values[0], values[0]};
    case 2:
        return MarkupThickness{values[0], values[1], values[0], values[1]};
    case 4:
        return MarkupThickness{values[0], values[1], values[2], values[3]};
    // No value at all, three values, or more than four.
    default:
        return std::nullopt;
    }
}

std::optional<QFont::Weight> ParseMarkupFontWeight(QStringView text) {
    // Synonyms share a weight; the names beyond Black map to Black, the heaviest weight QFont
    // names.
    static constexpr std::array<std::pair<const char16_t*, QFont::Weight>, 16> kWeights{{
        {u"Thin", QFont::Thin},
        {u"ExtraLight", QFont::ExtraLight},
        {u"UltraLight", QFont::ExtraLight},
        {u"Light", QFont::Light},
        {u"Normal", QFont::Normal},
        {u"Regular", QFont::Normal},
        {u"Medium", QFont::Medium},
        {u"DemiBold", QFont::DemiBold},
        {u"SemiBold", QFont::DemiBold},
        {u"Bold", QFont::Bold},
        {u"ExtraBold", QFont::ExtraBold},
        {u"UltraBold", QFont::ExtraBold},
        {u"Black", QFont::Black},
        {u"Heavy", QFont::Black},
        {u"ExtraBlack", QFont::Black},
        {u"UltraBlack", QFont::Black},
    }};
    text = text.trimmed();
    for (const auto& [name, weight] : kWeights) {
        if (text.compare(QStringView(name), Qt::CaseInsensitive) == 0) {
            return weight;
        }
    }
    return std::nullopt;
}

} // namespace morvex
