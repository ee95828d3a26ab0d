/*
 * Pins down how markup text becomes a tree of elements or is refused as a whole. Texts from the
 * service's markup functions and hand-written snippets go through MarkupDocument::Parse, and the
 * tests walk from Root() down through the children to compare kinds, resolved text styles and run
 * texts. PlainText() is checked as a reading of the same tree. The last two tests call the value
 * parsers for colours, thicknesses, font sizes and weights directly.
 */
#include "ui/markup/MarkupDocument.h"

#include "QtPrinters.h"
#include "service/MarkupTexts.h"
#include "ui/markup/MarkupValues.h"

#include <gtest/gtest.h>

#include <QString>
#include <optional>
#include <string>

namespace morvex {
namespace {

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;
using Wrapping = MarkupElement::Wrapping;

// What a text block shows: its runs one after another.
QString ShownText(const MarkupElement& textBlock) {
    QString text;
    for (const MarkupElement& run : textBlock.children) {
        text += run.text;
    }
    return text;
}

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString Utf16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

TEST(MarkupDocumentParse, PublicIpBoxIsABorderAroundACentredPanelWithOneBlock) {
    const std::optional<MarkupDocument> document =
        MarkupDocument::Parse(Utf8(PublicIpMarkup("203.0.113.45")));
    ASSERT_TRUE(document);

    const MarkupElement& border = document->Root();
    EXPECT_EQ(border.kind, Kind::Border);
    // Thickness values run left, top, right, bottom, which matters for the block's {5, 6, 5, 7}
    // below: six above the text and seven under it.
    EXPECT_EQ(border.padding, (MarkupThickness{4, 4, 4, 4}));
    EXPECT_EQ(border.borderThickness, (MarkupThickness{1, 1, 1, 1}));
    EXPECT_EQ(border.borderBrush, QColor(0x76, 0x76, 0x76));
    EXPECT_EQ(border.background, QColor(0xe4, 0xec, 0xf7));
    ASSERT_EQ(border.children.size(), 1U);

    const MarkupElement& panel = border.children[0];
    EXPECT_EQ(panel.kind, Kind::StackPanel);
    EXPECT_EQ(panel.horizontalAlignment, Alignment::Center);
    EXPECT_EQ(panel.verticalAlignment, Alignment::Center);
    // The blanks between the panel's start tag and the block are not content.
    ASSERT_EQ(panel.children.size(), 1U);

    const MarkupElement& block = panel.children[0];
    EXPECT_EQ(block.kind, Kind::TextBlock);
    EXPECT_EQ(block.padding, (MarkupThickness{5, 6, 5, 7}));
    EXPECT_EQ(block.wrapping, Wrapping::Wrap);
    EXPECT_EQ(block.style.fontFamily, QStringLiteral("Tahoma")) << "inherited from the panel";
    EXPECT_EQ(block.style.fontWeight, QFont::Bold);
    EXPECT_EQ(block.style.fontPixelSize, 20.0);
    EXPECT_EQ(block.style.foreground, std::nullopt);

    ASSERT_EQ(block.children.size(), 2U);
    EXPECT_EQ(block.children[0].text, QStringLiteral("203.0.113.45"));
    // A run without text is still an element with its own colour, so code that counts or indexes
    // runs must expect empty ones.
    EXPECT_EQ(block.children[1].text, QString());
    EXPECT_EQ(block.children[1].style.foreground, QColor(Qt::blue));
    EXPECT_EQ(block.children[1].style.fontWeight, QFont::Bold) << "inherited from the block";
}

// The text holds markup signs of its own, so they must be protected on the way into the box and
// resolved exactly once on the way out: the five characters &amp; have to come back as five, not
// as a lone &.
TEST(MarkupDocumentParse, PublicIpBoxShowsAServiceTextAsItIs) {
    const std::optional<MarkupDocument> document =
        MarkupDocument::Parse(Utf8(PublicIpMarkup("<b>&amp;'\" x</b>")));
    ASSERT_TRUE(document);
    const MarkupElement& block = document->Root().children.at(0).children.at(0);
    EXPECT_EQ(ShownText(block), QStringLiteral("<b>&amp;'\" x</b>"));
    EXPECT_EQ(document->PlainText(), QStringLiteral("<b>&amp;'\" x</b>"));
}

// The blank after "first" survives because a run with text follows it. The border around the
// second block adds no line of its own, and no line break follows the last block.
TEST(MarkupDocumentPlainText, JoinsTheRunsOfABlockAndPutsBlocksOnLinesOfTheirOwn) {
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(QStringLiteral(
        "<StackPanel><TextBlock>first <Run Text=\"half\"/></TextBlock><Border><TextBlock>"
        "second</TextBlock></Border></StackPanel>"));
    ASSERT_TRUE(document);
    EXPECT_EQ(document->PlainText(), QStringLiteral("first half\nsecond"));
}

TEST(MarkupDocumentParse, LevelAndExpiryTextsAreOneColouredRun) {
    struct Case {
        const char* name;
        std::u16string markup;
        QString shown;
        QColor color;
    };
    // Level 0 has its own wording in gray, while levels 1 and 3 put their number into a green
    // text. That green is half-bright, (0, 0x80, 0), not Qt::green.
    const Case cases[] = {
        {"level 0", ServiceLevelMarkup(0), QStringLiteral("服务级别：免费"),
         QColor(0x80, 0x80, 0x80)},
        {"level 1", ServiceLevelMarkup(1), QStringLiteral("服务级别：VIP1"), QColor(0, 0x80, 0)},
        {"level 3", ServiceLevelMarkup(3), QStringLiteral("服务级别：VIP3"), QColor(0, 0x80, 0)},
        {"running", ExpiryRunningMarkup(u"2030-01-15 10:00:00"),
         QStringLiteral("到期日期：2030-01-15 10:00:00"), QColor(0, 0x80, 0)},
        {"ended", ExpiryEndedMarkup(), QStringLiteral("到期日期：已过期"), QColor(0xff, 0, 0)},
    };
    for (const Case& c : cases) {
        const std::optional<MarkupDocument> document = MarkupDocument::Parse(Utf16(c.markup));
        ASSERT_TRUE(document) << c.name;
        const MarkupElement& block = document->Root();
        EXPECT_EQ(block.kind, Kind::TextBlock) << c.name;
        // The blanks around the run are trimmed away, leaving the run alone.
        ASSERT_EQ(block.children.size(), 1U) << c.name;
        EXPECT_EQ(block.children[0].text, c.shown) << c.name;
        EXPECT_EQ(block.children[0].style.foreground, c.color) << c.name;
    }
}

// Parsing is all or nothing: a fault at any depth yields no document instead of a partial tree.
TEST(MarkupDocumentParse, MalformedTextsGiveNothing) {
    struct Case {
        const char* name;
        QString markup;
    };
    // chopped(9) drops the last nine characters, as many as the closing tag of the box's root has,
    // so the root stays open. The case with the bad colour deep inside is well-formed and
    // correctly nested, so only the innermost value can make it fail.
    const Case cases[] = {
        {"empty", QString()},
        {"the empty level text", Utf16(ServiceLevelMarkup(7))},
        {"only blanks", QStringLiteral("   ")},
        {"plain text", QStringLiteral("1.2.3.4")},
        {"unclosed block", QStringLiteral("<TextBlock>x")},
        {"unclosed run", QStringLiteral("<TextBlock><Run>x</TextBlock>")},
        {"public IP box cut short", Utf8(PublicIpMarkup("1.2.3.4")).chopped(9)},
        {"two roots", QStringLiteral("<TextBlock/><TextBlock/>")},
        {"unknown element", QStringLiteral("<Grid/>")},
        {"unknown element inside", QStringLiteral("<Border><Canvas/></Border>")},
        {"unknown inline", QStringLiteral("<TextBlock><Bold>x</Bold></TextBlock>")},
        {"run at the root", QStringLiteral("<Run>x</Run>")},
        {"block inside a block", QStringLiteral("<TextBlock><TextBlock/></TextBlock>")},
        {"run inside a run", QStringLiteral("<TextBlock><Run><Run/></Run></TextBlock>")},
        {"border with two children", QStringLiteral("<Border><TextBlock/><TextBlock/></Border>")},
        {"text in a border", QStringLiteral("<Border>x</Border>")},
        {"text in a panel", QStringLiteral("<StackPanel>x<TextBlock/></StackPanel>")},
        {"run text given twice", QStringLiteral("<TextBlock><Run Text='a'>b</Run></TextBlock>")},
        {"unknown attribute", QStringLiteral("<TextBlock Margin='2'/>")},
        {"attribute of another element", QStringLiteral("<Border FontSize='12'/>")},
        {"prefixed element", QStringLiteral("<x:TextBlock xmlns:x='urn:x'/>")},
        {"unknown colour name", QStringLiteral("<TextBlock Foreground='Reddish'/>")},
        {"colour with five digits", QStringLiteral("<Border Background='#e4ecf'/>")},
        {"colour with a non-hex digit", QStringLiteral("<Border BorderBrush='#7676g6'/>")},
        {"colour function", QStringLiteral("<TextBlock Foreground='rgb(1,2,3)'/>")},
        {"bad colour deep inside", QStringLiteral("<Border><StackPanel><TextBlock>a<Run "
                                                  "Foreground='Nope'>b</Run></TextBlock>"
                                                  "</StackPanel></Border>")},
        {"font size not a number", QStringLiteral("<TextBlock FontSize='big'/>")},
        {"font size zero", QStringLiteral("<TextBlock FontSize='0'/>")},
        {"font size huge", QStringLiteral("<TextBlock FontSize='100000'/>")},
        {"unknown weight", QStringLiteral("<TextBlock FontWeight='Heavyish'/>")},
        {"three paddings", QStringLiteral("<TextBlock Padding='1, 2, 3'/>")},
        {"negative padding", QStringLiteral("<Border Padding='-1'/>")},
        {"unknown wrapping", QStringLiteral("<TextBlock TextWrapping='Sometimes'/>")},
        {"unknown alignment", QStringLiteral("<StackPanel HorizontalAlignment='Middle'/>")},
        {"empty font family", QStringLiteral("<StackPanel TextBlock.FontFamily=''/>")},
        {"undefined entity", QStringLiteral("<TextBlock>&nbsp;</TextBlock>")},
        {"document type",
         QStringLiteral("<!DOCTYPE t [<!ENTITY a 'b'>]><TextBlock>&a;</TextBlock>")},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(MarkupDocument::Parse(c.markup)) << c.name;
    }
}

TEST(MarkupDocumentParse, NestingIsBounded) {
    // nested(2) gives two Border start tags, one empty TextBlock and two end tags. The result is
    // well-formed at every depth and no border has a second child, so depth alone decides the
    // outcome.
    const auto nested = [](int depth) {
        return QStringLiteral("<Border>").repeated(depth) + QStringLiteral("<TextBlock/>") +
               QStringLiteral("</Border>").repeated(depth);
    };
    EXPECT_TRUE(MarkupDocument::Parse(nested(8)));
    // Only a range is fixed: 8 borders must pass and 5000 must not, so the exact limit can move
    // between them without failing here.
    EXPECT_FALSE(MarkupDocument::Parse(nested(5000)));
}

// Blanks collapse across the edges of runs, not run by run. In "a <Run> b </Run> c" the two blanks
// around the start tag become one, and so do the two around the end tag, which gives "a b c".
TEST(MarkupDocumentParse, BlanksInABlockCollapseAsInXaml) {
    struct Case {
        const char* name;
        QString markup;
        QString shown;
    };
    // Blanks written as &#10; and &#9; collapse like typed ones. A Text attribute is exempt: its
    // two leading blanks and its trailing one stay, although the blanks around that run are
    // trimmed away.
    const Case cases[] = {
        {"runs of blanks", QStringLiteral("<TextBlock>  a   b  </TextBlock>"),
         QStringLiteral("a b")},
        {"line breaks and tabs", QStringLiteral("<TextBlock>\n\ta\n\t\tb\n</TextBlock>"),
         QStringLiteral("a b")},
        {"across a run", QStringLiteral("<TextBlock>a <Run> b </Run> c</TextBlock>"),
         QStringLiteral("a b c")},
        {"a run's own end", QStringLiteral("<TextBlock> <Run> a </Run> </TextBlock>"),
         QStringLiteral("a")},
        {"character references", QStringLiteral("<TextBlock>a&#10;&#9;b</TextBlock>"),
         QStringLiteral("a b")},
        {"a Text attribute keeps its blanks",
         QStringLiteral("<TextBlock> <Run Text='  x  y '/> </TextBlock>"),
         QStringLiteral("  x  y ")},
        {"CDATA is text", QStringLiteral("<TextBlock><![CDATA[<a>  b]]></TextBlock>"),
         QStringLiteral("<a> b")},
    };
    for (const Case& c : cases) {
        const std::optional<MarkupDocument> document = MarkupDocument::Parse(c.markup);
        ASSERT_TRUE(document) << c.name;
        EXPECT_EQ(ShownText(document->Root()), c.shown) << c.name;
    }
}

// Each property is inherited separately. The block gets its foreground from the border and its
// family from the panel, its own size 30 replaces the border's 12, and its weight stays nullopt
// because nothing above sets one.
TEST(MarkupDocumentParse, TextStyleIsInheritedAndOverridden) {
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(QStringLiteral(
        "<Border TextBlock.Foreground='Red' TextBlock.FontSize='12'>"
        "<StackPanel TextBlock.FontFamily='Serif'><TextBlock FontSize='30'>a"
        "<Run Foreground='#8000ff00' FontWeight='SemiBold'>b</Run></TextBlock></StackPanel>"
        "</Border>"));
    ASSERT_TRUE(document);
    const MarkupElement& block = document->Root().children.at(0).children.at(0);
    EXPECT_EQ(block.style,
              (MarkupTextStyle{QStringLiteral("Serif"), 30.0, std::nullopt, QColor(Qt::red)}));
    ASSERT_EQ(block.children.size(), 2U);
    EXPECT_EQ(block.children[0].style, block.style);
    // The run overrides colour and weight only. Markup puts alpha first, so #8000ff00 is green at
    // about half opacity; fromRgba is needed because QColor's constructor from a QRgb ignores
    // alpha.
    EXPECT_EQ(block.children[1].style,
              (MarkupTextStyle{QStringLiteral("Serif"), 30.0, QFont::DemiBold,
                               QColor::fromRgba(0x8000ff00)}));
}

TEST(MarkupValues, Colors) {
    struct Case {
        const char* text;
        std::optional<QColor> color;
    };
    // Names match in any letter case and with blanks around them, but not inside. Short forms
    // double each digit: #f80 is ff, 88, 00, and #8f80 has alpha 88 in front of that. QColor takes
    // alpha last, hence (0xff, 0, 0, 0x80) for #80FF0000. #-12345 has the length of a valid
    // colour, so counting characters is not enough to refuse it.
    const Case cases[] = {
        {"Gray", QColor(0x80, 0x80, 0x80)},
        {"green", QColor(0, 0x80, 0)},
        {"STEELBLUE", QColor(0x46, 0x82, 0xb4)},
        {" White ", QColor(Qt::white)},
        {"#e4ecf7", QColor(0xe4, 0xec, 0xf7)},
        {"#80FF0000", QColor(0xff, 0, 0, 0x80)},
        {"#f80", QColor(0xff, 0x88, 0)},
        {"#8f80", QColor(0xff, 0x88, 0, 0x88)},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567890", std::nullopt},
        {"#-12345", std::nullopt},
        {"Dark Blue", std::nullopt},
        {"NoSuchColour", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseMarkupColor(QString::fromUtf8(c.text)), c.color) << c.text;
    }
}

TEST(MarkupValues, ThicknessesAndSizes) {
    struct Case {
        const char* text;
        std::optional<MarkupThickness> thickness;
    };
    // One value serves all four sides; two are horizontal, then vertical, so "1 2" gives {1, 2, 1,
    // 2}. Commas, blanks or both may separate values. Ordinary number conversions can accept nan
    // and inf, and 1e9 is a plain finite number, so refusing them takes a finite check and an
    // upper bound besides the check for negatives.
    const Case cases[] = {
        {"4", MarkupThickness{4, 4, 4, 4}},
        {"5, 6, 5, 7", MarkupThickness{5, 6, 5, 7}},
        {"1 2", MarkupThickness{1, 2, 1, 2}},
        {"0.5,1.5,2,3", MarkupThickness{0.5, 1.5, 2, 3}},
        {"", std::nullopt},
        {"1,2,3", std::nullopt},
        {"1,2,3,4,5", std::nullopt},
        {"-1", std::nullopt},
        {"a", std::nullopt},
        {"nan", std::nullopt},
        {"inf", std::nullopt},
        {"1e9", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<MarkupThickness> parsed =
            ParseMarkupThickness(QString::fromUtf8(c.text));
        // Presence is compared first, so that neither optional is dereferenced while empty.
        EXPECT_EQ(parsed.has_value(), c.thickness.has_value()) << c.text;
        if (parsed && c.thickness) {
            EXPECT_EQ(*parsed, *c.thickness) << c.text;
        }
    }
    EXPECT_EQ(ParseMarkupFontSize(u"12.5"), 12.5);
    EXPECT_EQ(ParseMarkupFontSize(u"0"), std::nullopt);
    // Weight names match in any letter case, and the markup's SemiBold is the weight Qt calls
    // DemiBold.
    EXPECT_EQ(ParseMarkupFontWeight(u"bold"), QFont::Bold);
    EXPECT_EQ(ParseMarkupFontWeight(u"SemiBold"), QFont::DemiBold);
    EXPECT_EQ(ParseMarkupFontWeight(u"Boldest"), std::nullopt);
}

} // namespace
} // namespace morvex
