// The markup layout both front ends draw from: where each element goes, and what it may draw
// over, on a canvas that only records what it is asked (text of 10 pixels per character, 20 a
// line, broken nowhere).
#include "markup/MarkupLayout.h"

#include "common/AnsiToUtf16.h"
#include "markup/MarkupDocument.h"
#include "service/MarkupTexts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace morvex {
namespace {

bool operator==(const MarkupRect& a, const MarkupRect& b) {
    return a.left == b.left && a.top == b.top && a.width == b.width && a.height == b.height;
}

void PrintTo(const MarkupRect& rect, std::ostream* out) {
    *out << "{" << rect.left << ", " << rect.top << ", " << rect.width << " x " << rect.height
         << "}";
}

// One thing the layout asked the canvas to do.
struct Step {
    std::string what;
    MarkupRect rect;
    MarkupRect inner;

    friend bool operator==(const Step&, const Step&) = default;
};

void PrintTo(const Step& step, std::ostream* out) {
    *out << step.what << " ";
    PrintTo(step.rect, out);
    if (step.what == "border") {
        *out << " inside ";
        PrintTo(step.inner, out);
    }
}

class RecordingCanvas final : public MarkupCanvas {
public:
    MarkupSize MeasureText(const MarkupElement& textBlock, double /*width*/) override {
        std::size_t characters = 0;
        for (const MarkupElement& run : textBlock.children) {
            characters += run.text.size();
        }
        return {10.0 * static_cast<double>(characters), 20};
    }
    void BeginClip(const MarkupRect& clip) override { steps.push_back({"clip", clip, {}}); }
    void EndClip() override { steps.push_back({"end", {}, {}}); }
    void DrawBorder(const MarkupElement& /*border*/, const MarkupRect& outer,
                    const MarkupRect& inner) override {
        steps.push_back({"border", outer, inner});
    }
    void DrawTextBlock(const MarkupElement& /*textBlock*/, const MarkupRect& content) override {
        steps.push_back({"text", content, {}});
    }

    std::vector<Step> steps;
};

std::vector<Step> LaidOut(const std::u16string& markup, const MarkupRect& area, double scale) {
    const std::optional<MarkupDocument> document = MarkupDocument::Parse(markup);
    EXPECT_TRUE(document.has_value());
    RecordingCanvas canvas;
    if (document) {
        MarkupLayout(canvas, scale).Paint(document->Root(), area);
    }
    return canvas.steps;
}

TEST(MarkupLayout, PlacesEachElementInsideItsParentAndClipsItThere) {
    struct Case {
        const char* name;
        std::u16string markup;
        MarkupRect area;
        double scale;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a text block fills its place; its padding is inside it",
         u"<TextBlock Padding='5, 6, 5, 7'>abc</TextBlock>",
         {10, 20, 200, 50},
         1,
         {{"clip", {10, 20, 200, 50}, {}}, {"text", {15, 26, 190, 37}, {}}, {"end", {}, {}}}},
        {"a border's edges, then its padding, around its child",
         u"<Border BorderThickness='1' Padding='4'><TextBlock>ab</TextBlock></Border>",
         {0, 0, 100, 60},
         1,
         {{"clip", {0, 0, 100, 60}, {}},
          {"border", {0, 0, 100, 60}, {1, 1, 98, 58}},
          {"clip", {5, 5, 90, 50}, {}},
          {"text", {5, 5, 90, 50}, {}},
          {"end", {}, {}},
          {"end", {}, {}}}},
        {"at 200 % every length of the markup is twice as many pixels",
         u"<Border BorderThickness='1' Padding='4'><TextBlock>ab</TextBlock></Border>",
         {0, 0, 200, 120},
         2,
         {{"clip", {0, 0, 200, 120}, {}},
          {"border", {0, 0, 200, 120}, {2, 2, 196, 116}},
          {"clip", {10, 10, 180, 100}, {}},
          {"text", {10, 10, 180, 100}, {}},
          {"end", {}, {}},
          {"end", {}, {}}}},
        {"a stack panel takes the size of what it stacks, centred at whole pixels",
         u"<StackPanel HorizontalAlignment='Center' VerticalAlignment='Center'>"
         u"<TextBlock>abc</TextBlock><TextBlock>a</TextBlock></StackPanel>",
         {0, 0, 101, 61},
         1,
         {{"clip", {36, 11, 30, 40}, {}},
          {"clip", {36, 11, 30, 20}, {}},
          {"text", {36, 11, 30, 20}, {}},
          {"end", {}, {}},
          {"clip", {36, 31, 30, 20}, {}},
          {"text", {36, 31, 30, 20}, {}},
          {"end", {}, {}},
          {"end", {}, {}}}},
        {"a stack panel at the end of its slot, and cut to it when it is larger",
         u"<StackPanel HorizontalAlignment='Right' VerticalAlignment='Bottom'>"
         u"<TextBlock>abcdefghijklmnop</TextBlock></StackPanel>",
         {0, 0, 100, 50},
         1,
         {{"clip", {0, 30, 100, 20}, {}},
          {"clip", {0, 30, 100, 20}, {}},
          {"text", {0, 30, 100, 20}, {}},
          {"end", {}, {}},
          {"end", {}, {}}}},
        {"a border larger than its place draws nothing inside",
         u"<Border BorderThickness='30'><TextBlock>a</TextBlock></Border>",
         {0, 0, 50, 50},
         1,
         {{"clip", {0, 0, 50, 50}, {}},
          {"border", {0, 0, 50, 50}, {30, 30, 0, 0}},
          {"end", {}, {}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(LaidOut(c.markup, c.area, c.scale), c.steps) << c.name;
    }
}

// What the public IP box asks for is its border, padding and text, so that the box fits it.
TEST(MarkupLayout, MeasuresBorderPaddingAndText) {
    const std::optional<MarkupDocument> document =
        MarkupDocument::Parse(AnsiToUtf16(PublicIpMarkup("203.0.113.45")));
    ASSERT_TRUE(document.has_value());
    RecordingCanvas canvas;
    for (const double scale : {1.0, 2.0}) {
        const MarkupSize size = MarkupLayout(canvas, scale).Measure(document->Root(), 500);
        // Border 1 and padding 4 each side; the text block's padding 5, 6, 5, 7; twelve
        // characters of 10 and a line of 20 as the canvas measures them.
        EXPECT_EQ(size.width, 120 + (2 + 8 + 10) * scale) << scale;
        EXPECT_EQ(size.height, 20 + (2 + 8 + 13) * scale) << scale;
    }
}

} // namespace
} // namespace morvex
