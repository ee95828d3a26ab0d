#include "markup/MarkupDocument.h"

#include "MarkupPrinters.h"
#include "common/AnsiToUtf16.h"
#include "markup/MarkupValues.h"
#include "service/MarkupTexts.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace morvex {
namespace {

using namespace std::string_literals;

using Kind = MarkupElement::Kind;
using Alignment = MarkupElement::Alignment;
using Wrapping = MarkupElement::Wrapping;

// What a text block shows: its runs one after another.
std::u16string ShownText(const MarkupElement& textBlock) {
    std::u16string text;
    for (const MarkupElement& run : textBlock.children) {
        text += run.text;
    }
    return text;
}

// The public IP box's text is narrow, as the program builds it; the window widens it.
std::u16string Utf8(const std::string& text) {
    return AnsiToUtf16(text);
}

const std::u16string& Utf16(const std::u16string& text) {
    return text;
}

std::u16string Chopped(std::u16string text, std::size_t count) {
    text.resize(text.size() - count);
    return text;
}

std::u16string Repeated(std::u16string_view text, int times) {
    std::u16string repeated;
    for (int i = 0; i < times; ++i) {
        repeated += text;
    }
    return repeated;
}

TEST(MarkupDocumentParse, PublicIpBoxIsABorderAroundACentredPanelWithOneBlock) {
    const std::optional<MarkupDocument> document =
        MarkupDocument::Parse(Utf8(PublicIpMarkup("203.0.113.45")));
    ASSERT_TRUE(document);

    const MarkupElement& border = document->Root();
    EXPECT_EQ(border.kind, Kind::Border);
    EXPECT_EQ(border.padding, (MarkupThickness{4, 4, 4, 4}));
    EXPECT_EQ(border.borderThickness, (MarkupThickness{1, 1, 1, 1}));
    EXPECT_EQ(border.borderBrush, (MarkupColor{0x76, 0x76, 0x76}));
    EXPECT_EQ(border.background, (MarkupColor{0xe4, 0xec, 0xf7}));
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
    EXPECT_EQ(block.style.fontFamily, u"Tahoma"s) << "inherited from the panel";
    EXPECT_EQ(block.style.fontWeight, MarkupFontWeight::Bold);
    EXPECT_EQ(block.style.fontPixelSize, 20.0);
    EXPECT_EQ(block.style.foreground, std::nullopt);

    ASSERT_EQ(block.children.size(), 2U);
    EXPECT_EQ(block.children[0].text, u"203.0.113.45"s);
    EXPECT_EQ(block.children[1].text, std::u16string());
    EXPECT_EQ(block.children[1].style.foreground, (MarkupColor{0, 0, 0xff}));
    EXPECT_EQ(block.children[1].style.fontWeight, MarkupFontWeight::Bold)
        << "inherited from the block";
}

TEST(MarkupDocumentParse, PublicIpBoxShowsAServiceTextAsItIs) {
    const std::optional<MarkupDocument> document =
        MarkupDocument::Parse(Utf8(PublicIpMarkup("<b>&amp;'\" x</b>")));
    ASSERT_TRUE(document);
    const MarkupElement& block = document->Root().children.at(0).children.at(0);
    EXPECT_EQ(ShownText(block), u"<b>&amp;'\" x</b>"s);
    EXPECT_EQ(document->PlainText(), u"<b>&amp;'\" x</b>"s);
}

TEST(MarkupDocumentPlainText, JoinsTheRunsOfABlockAndPutsBlocksOnLinesOfTheirOwn) {
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(
        u"<StackPanel><TextBlock>first <Run Text=\"half\"/></TextBlock><Border><TextBlock>"
        "second</TextBlock></Border></StackPanel>"s);
    ASSERT_TRUE(document);
    EXPECT_EQ(document->PlainText(), u"first half\nsecond"s);
}

TEST(MarkupDocumentParse, LevelAndExpiryTextsAreOneColouredRun) {
    struct Case {
        const char* name;
        std::u16string markup;
        std::u16string shown;
        MarkupColor color;
    };
    const Case cases[] = {
        {"level 0", ServiceLevelMarkup(0), u"服务级别：免费"s, (MarkupColor{0x80, 0x80, 0x80})},
        {"level 1", ServiceLevelMarkup(1), u"服务级别：VIP1"s, (MarkupColor{0, 0x80, 0})},
        {"level 3", ServiceLevelMarkup(3), u"服务级别：VIP3"s, (MarkupColor{0, 0x80, 0})},
        {"running", ExpiryRunningMarkup(u"2030-01-15 10:00:00"), u"到期日期：2030-01-15 10:00:00"s,
         (MarkupColor{0, 0x80, 0})},
        {"ended", ExpiryEndedMarkup(), u"到期日期：已过期"s, (MarkupColor{0xff, 0, 0})},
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

TEST(MarkupDocumentParse, MalformedTextsGiveNothing) {
    struct Case {
        const char* name;
        std::u16string markup;
    };
    const Case cases[] = {
        {"empty", std::u16string()},
        {"the empty level text", Utf16(ServiceLevelMarkup(7))},
        {"only blanks", u"   "s},
        {"plain text", u"1.2.3.4"s},
        {"unclosed block", u"<TextBlock>x"s},
        {"unclosed run", u"<TextBlock><Run>x</TextBlock>"s},
        {"public IP box cut short", Chopped(Utf8(PublicIpMarkup("1.2.3.4")), 9)},
        {"two roots", u"<TextBlock/><TextBlock/>"s},
        {"unknown element", u"<Grid/>"s},
        {"unknown element inside", u"<Border><Canvas/></Border>"s},
        {"unknown inline", u"<TextBlock><Bold>x</Bold></TextBlock>"s},
        {"run at the root", u"<Run>x</Run>"s},
        {"block inside a block", u"<TextBlock><TextBlock/></TextBlock>"s},
        {"run inside a run", u"<TextBlock><Run><Run/></Run></TextBlock>"s},
        {"border with two children", u"<Border><TextBlock/><TextBlock/></Border>"s},
        {"text in a border", u"<Border>x</Border>"s},
        {"text in a panel", u"<StackPanel>x<TextBlock/></StackPanel>"s},
        {"run text given twice", u"<TextBlock><Run Text='a'>b</Run></TextBlock>"s},
        {"unknown attribute", u"<TextBlock Margin='2'/>"s},
        {"attribute of another element", u"<Border FontSize='12'/>"s},
        {"prefixed element", u"<x:TextBlock xmlns:x='urn:x'/>"s},
        {"unknown colour name", u"<TextBlock Foreground='Reddish'/>"s},
        {"colour with five digits", u"<Border Background='#e4ecf'/>"s},
        {"colour with a non-hex digit", u"<Border BorderBrush='#7676g6'/>"s},
        {"colour function", u"<TextBlock Foreground='rgb(1,2,3)'/>"s},
        {"bad colour deep inside", u"<Border><StackPanel><TextBlock>a<Run "
                                   "Foreground='Nope'>b</Run></TextBlock>"
                                   "</StackPanel></Border>"s},
        {"font size not a number", u"<TextBlock FontSize='big'/>"s},
        {"font size zero", u"<TextBlock FontSize='0'/>"s},
        {"font size huge", u"<TextBlock FontSize='100000'/>"s},
        {"unknown weight", u"<TextBlock FontWeight='Heavyish'/>"s},
        {"three paddings", u"<TextBlock Padding='1, 2, 3'/>"s},
        {"negative padding", u"<Border Padding='-1'/>"s},
        {"unknown wrapping", u"<TextBlock TextWrapping='Sometimes'/>"s},
        {"unknown alignment", u"<StackPanel HorizontalAlignment='Middle'/>"s},
        {"empty font family", u"<StackPanel TextBlock.FontFamily=''/>"s},
        {"undefined entity", u"<TextBlock>&nbsp;</TextBlock>"s},
        {"document type", u"<!DOCTYPE t [<!ENTITY a 'b'>]><TextBlock>&a;</TextBlock>"s},
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(MarkupDocument::Parse(c.markup)) << c.name;
    }
}

// QXmlStreamReader takes a lone surrogate as it is and XmlLite does not: it is no character at
// all, and the text gives nothing on every system.
TEST(MarkupDocumentParse, ALoneSurrogateGivesNothing) {
    for (const std::u16string_view markup :
         {u"<TextBlock>a\xD83D</TextBlock>",
          u"<TextBlock>\xDE00"
          u"b</TextBlock>",
          u"<TextBlock><Run Text='\xD83D'/></TextBlock>", u"<TextBlock/><!--\xDE00-->"}) {
        EXPECT_FALSE(MarkupDocument::Parse(markup)) << markup.size();
    }
    EXPECT_TRUE(MarkupDocument::Parse(u"<TextBlock>\xD83D\xDE00</TextBlock>")) << "a pair";
}

TEST(MarkupDocumentParse, NestingIsBounded) {
    const auto nested = [](int depth) {
        return Repeated(u"<Border>", depth) + u"<TextBlock/>" + Repeated(u"</Border>", depth);
    };
    EXPECT_TRUE(MarkupDocument::Parse(nested(8)));
    EXPECT_FALSE(MarkupDocument::Parse(nested(5000)));
}

TEST(MarkupDocumentParse, BlanksInABlockCollapseAsInXaml) {
    struct Case {
        const char* name;
        std::u16string markup;
        std::u16string shown;
    };
    const Case cases[] = {
        {"runs of blanks", u"<TextBlock>  a   b  </TextBlock>"s, u"a b"s},
        {"line breaks and tabs", u"<TextBlock>\n\ta\n\t\tb\n</TextBlock>"s, u"a b"s},
        {"across a run", u"<TextBlock>a <Run> b </Run> c</TextBlock>"s, u"a b c"s},
        {"a run's own end", u"<TextBlock> <Run> a </Run> </TextBlock>"s, u"a"s},
        {"character references", u"<TextBlock>a&#10;&#9;b</TextBlock>"s, u"a b"s},
        {"a Text attribute keeps its blanks", u"<TextBlock> <Run Text='  x  y '/> </TextBlock>"s,
         u"  x  y "s},
        {"CDATA is text", u"<TextBlock><![CDATA[<a>  b]]></TextBlock>"s, u"<a> b"s},
    };
    for (const Case& c : cases) {
        const std::optional<MarkupDocument> document = MarkupDocument::Parse(c.markup);
        ASSERT_TRUE(document) << c.name;
        EXPECT_EQ(ShownText(document->Root()), c.shown) << c.name;
    }
}

TEST(MarkupDocumentParse, TextStyleIsInheritedAndOverridden) {
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(
        u"<Border TextBlock.Foreground='Red' TextBlock.FontSize='12'>"
        "<StackPanel TextBlock.FontFamily='Serif'><TextBlock FontSize='30'>a"
        "<Run Foreground='#8000ff00' FontWeight='SemiBold'>b</Run></TextBlock></StackPanel>"
        "</Border>"s);
    ASSERT_TRUE(document);
    const MarkupElement& block = document->Root().children.at(0).children.at(0);
    EXPECT_EQ(block.style,
              (MarkupTextStyle{u"Serif"s, 30.0, std::nullopt, (MarkupColor{0xff, 0, 0})}));
    ASSERT_EQ(block.children.size(), 2U);
    EXPECT_EQ(block.children[0].style, block.style);
    EXPECT_EQ(block.children[1].style, (MarkupTextStyle{u"Serif"s, 30.0, MarkupFontWeight::DemiBold,
                                                        (MarkupColor{0, 0xff, 0, 0x80})}));
}

TEST(MarkupValues, Colors) {
    struct Case {
        const char* text;
        std::optional<MarkupColor> color;
    };
    const Case cases[] = {
        {"Gray", (MarkupColor{0x80, 0x80, 0x80})},
        {"green", (MarkupColor{0, 0x80, 0})},
        {"STEELBLUE", (MarkupColor{0x46, 0x82, 0xb4})},
        {" White ", (MarkupColor{0xff, 0xff, 0xff})},
        {"#e4ecf7", (MarkupColor{0xe4, 0xec, 0xf7})},
        {"#80FF0000", (MarkupColor{0xff, 0, 0, 0x80})},
        {"#f80", (MarkupColor{0xff, 0x88, 0})},
        {"#8f80", (MarkupColor{0xff, 0x88, 0, 0x88})},
        {"", std::nullopt},
        {"#", std::nullopt},
        {"#12345", std::nullopt},
        {"#1234567890", std::nullopt},
        {"#-12345", std::nullopt},
        {"Dark Blue", std::nullopt},
        {"NoSuchColour", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ParseMarkupColor(AnsiToUtf16(c.text)), c.color) << c.text;
    }
}

TEST(MarkupValues, ThicknessesAndSizes) {
    struct Case {
        const char* text;
        std::optional<MarkupThickness> thickness;
    };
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
        const std::optional<MarkupThickness> parsed = ParseMarkupThickness(AnsiToUtf16(c.text));
        EXPECT_EQ(parsed.has_value(), c.thickness.has_value()) << c.text;
        if (parsed && c.thickness) {
            EXPECT_EQ(*parsed, *c.thickness) << c.text;
        }
    }
    EXPECT_EQ(ParseMarkupFontSize(u"12.5"), 12.5);
    EXPECT_EQ(ParseMarkupFontSize(u"0"), std::nullopt);
    EXPECT_EQ(ParseMarkupFontWeight(u"bold"), MarkupFontWeight::Bold);
    EXPECT_EQ(ParseMarkupFontWeight(u"SemiBold"), MarkupFontWeight::DemiBold);
    EXPECT_EQ(ParseMarkupFontWeight(u"Boldest"), std::nullopt);
}

} // namespace
} // namespace morvex
