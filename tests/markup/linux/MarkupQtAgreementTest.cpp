// The Qt program read its markup with Qt's own rules; the shared reading has its own copy of
// each, which must take and refuse exactly what Qt's did. These compare the two on Linux, where Qt
// is at hand, so that neither drifts from the other.
#include "markup/MarkupCharacters.h"
#include "markup/MarkupColorNames.h"
#include "markup/MarkupValues.h"

#include <gtest/gtest.h>

#include <QChar>
#include <QColor>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>
#include <string_view>

namespace morvex {
namespace {

TEST(MarkupQtAgreement, ColourNamesAreQColorsNames) {
    const QStringList qtNames = QColor::colorNames();
    ASSERT_EQ(MarkupColorNames().size(), static_cast<std::size_t>(qtNames.size()));
    for (const QString& qtName : qtNames) {
        const QColor qtColor = QColor::fromString(qtName);
        const std::optional<MarkupColor> color = MarkupColorNamed(qtName.toStdU16String());
        ASSERT_TRUE(color) << qtName.toStdString();
        EXPECT_EQ(QColor(color->red, color->green, color->blue, color->alpha), qtColor)
            << qtName.toStdString();
        // In any letter case, as QColor takes them.
        EXPECT_EQ(MarkupColorNamed(qtName.toUpper().toStdU16String()), color)
            << qtName.toStdString();
    }
    EXPECT_TRUE(std::ranges::is_sorted(MarkupColorNames(), {}, &NamedMarkupColor::name));
}

TEST(MarkupQtAgreement, BlanksAreQtsSpaces) {
    for (char32_t c = 0; c <= 0xFFFF; ++c) {
        const auto unit = static_cast<char16_t>(c);
        EXPECT_EQ(IsMarkupSpace(unit), QChar(unit).isSpace())
            << std::hex << static_cast<unsigned>(c);
    }
}

TEST(MarkupQtAgreement, LetterCaseIsIgnoredAsQtIgnoresIt) {
    // Every code unit against every ASCII letter: only the letter's two cases and what Unicode
    // folds onto it match.
    for (char16_t letter = u'A'; letter <= u'z'; ++letter) {
        if (letter > u'Z' && letter < u'a') {
            continue;
        }
        for (char32_t c = 0; c <= 0xFFFF; ++c) {
            const auto unit = static_cast<char16_t>(c);
            const bool qtEqual =
                QStringView(&unit, 1).compare(QStringView(&letter, 1), Qt::CaseInsensitive) == 0;
            EXPECT_EQ(
                EqualsIgnoringCase(std::u16string_view(&unit, 1), std::u16string_view(&letter, 1)),
                qtEqual)
                << std::hex << static_cast<unsigned>(c) << " against " << static_cast<char>(letter);
        }
    }
}

// A length as the Qt program read it: trimmed, then Qt's number reading.
std::optional<double> QtLength(const QString& text) {
    bool ok = false;
    const double value = QStringView(text).trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(value) || value < 0 || value > 1000) {
        return std::nullopt;
    }
    return value;
}

TEST(MarkupQtAgreement, LengthsAreReadAsQtReadsNumbers) {
    const char16_t* const texts[] = {
        u"0",
        u"12",
        u"12.5",
        u"+5",
        u"5.",
        u".5",
        u"1e2",
        u"1E+2",
        u"+.5e1",
        u"1.e3",
        u"0005",
        u"00.5",
        u"1.5E-3",
        u"  5  ",
        u"\u00A05\u3000",
        u"-0",
        u"\u22120",
        u"\u22125",
        u"+-1",
        u"-+1",
        u"\u2212+1",
        u"--1",
        u"1e-310",
        u"4.9406564584124654e-324",
        u"2e-324",
        u"1e-400",
        u"1000",
        u"1000.0000000000001",
        u"1e3",
        u"1e400",
        u"999.99999",
        u"0x10",
        u"1,000",
        u"1_0",
        u"1e",
        u"e1",
        u".e3",
        u"5 5",
        u"1d",
        u"1f",
        u"1e+",
        u"inf",
        u"+inf",
        u"nan",
        u"-nan",
        u"infinity",
        u"nan(1)",
        u"\u0665",
        u"\uFF15",
        u"\uFE635",
        u"\uFF0D5",
        u"\uFF0B5",
        u"",
        u" ",
        u"+",
        u"-",
        u".",
        u"5\u0000",
    };
    for (const char16_t* text : texts) {
        const QString qtText = QString::fromUtf16(text);
        EXPECT_EQ(ParseMarkupLength(qtText.toStdU16String()), QtLength(qtText))
            << qtText.toStdString();
    }
}

} // namespace
} // namespace morvex
