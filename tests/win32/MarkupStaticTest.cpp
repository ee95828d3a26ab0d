// The markup boxes of the Windows program drawn with GDI, as a person sees them: the public IP
// box, the level and the expiry date, what the markup says of colour, size, weight and wrapping,
// and nothing at all for a text that is empty or malformed. The same cases as the Qt widget's.
#include "win32/MarkupStatic.h"

#include "TestSurface.h"
#include "service/MarkupTexts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace morvex::testing {
namespace {

// A dialog face no default scheme has, so that a background from anywhere else shows.
constexpr COLORREF kDialogFace = RGB(0xd9, 0xe3, 0xcf);

// About the sizes the boxes have in the main window at 100 %.
constexpr SIZE kPublicIpBox{194, 120};
constexpr SIZE kLevelBox{326, 26};

bool IsFace(COLORREF c) {
    return c == kDialogFace;
}
int Gray(COLORREF c) {
    return (GetRValue(c) * 11 + GetGValue(c) * 16 + GetBValue(c) * 5) / 32;
}
bool IsDark(COLORREF c) {
    return Gray(c) < 96;
}
bool IsBlack(COLORREF c) {
    return std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) < 64;
}
bool IsRed(COLORREF c) {
    return GetRValue(c) > GetGValue(c) + 60 && GetRValue(c) > GetBValue(c) + 60;
}
bool IsGreen(COLORREF c) {
    return GetGValue(c) > GetRValue(c) + 40 && GetGValue(c) > GetBValue(c) + 40;
}
bool IsNeutral(COLORREF c) {
    return std::max({GetRValue(c), GetGValue(c), GetBValue(c)}) -
               std::min({GetRValue(c), GetGValue(c), GetBValue(c)}) <
           16;
}

// The dialog's face for its statics, as a dialog gives it.
LRESULT CALLBACK FaceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    static const UniqueBrush face(CreateSolidBrush(kDialogFace));
    if (message == WM_CTLCOLORSTATIC) {
        return reinterpret_cast<LRESULT>(face.get());
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// Markup boxes on a dialog-like window, each drawn for its owner's WM_DRAWITEM into a bitmap.
class MarkupStaticDrawing : public ::testing::Test {
protected:
    MarkupStaticDrawing() {
        m_dialog = NewWindowOfClass(L"morvex markup test", FaceWindowProc, 800, 600);
    }

    // A box of `size` with the window's font at `fontPixels`.
    TestWindow NewStatic(SIZE size, int fontPixels = 13) {
        TestWindow control = NewWindow(L"Static", SS_OWNERDRAW, size.cx, size.cy, m_dialog.get());
        LOGFONTW font{};
        font.lfHeight = -fontPixels;
        font.lfWeight = FW_NORMAL;
        std::wcscpy(font.lfFaceName, L"Microsoft Sans Serif");
        m_fonts.emplace_back(CreateFontIndirectW(&font));
        SendMessageW(control.get(), WM_SETFONT, reinterpret_cast<WPARAM>(m_fonts.back().get()), 0);
        return control;
    }

    static std::unique_ptr<Surface> Paint(const MarkupStatic& box, HWND control, UINT dpi = 96) {
        RECT client{};
        GetClientRect(control, &client);
        auto surface = std::make_unique<Surface>(client.right, client.bottom, RGB(255, 0, 255));
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_STATIC;
        item.hwndItem = control;
        item.hDC = surface->Dc();
        item.rcItem = client;
        box.DrawItem(item, dpi);
        return surface;
    }

    std::unique_ptr<Surface> Draw(const DisplayText& markup, SIZE size, UINT dpi = 96) {
        const TestWindow control = NewStatic(size);
        MarkupStatic box;
        box.SetMarkup(control.get(), markup);
        return Paint(box, control.get(), dpi);
    }

    std::vector<UniqueFont> m_fonts;
    TestWindow m_dialog;
};

std::string TextOf(HWND control) {
    wchar_t text[256] = {};
    GetWindowTextW(control, text, 256);
    return std::string(text, text + std::wcslen(text)); // the tests' texts are ASCII
}

TEST_F(MarkupStaticDrawing, WithoutAValidTextOnlyTheDialogBackgroundShows) {
    struct Case {
        const char* name;
        DisplayText markup;
    };
    const Case cases[] = {
        {"empty", std::string()},
        {"the empty level text", ServiceLevelMarkup(-1)},
        {"unclosed", std::string("<Border Background='#ff0000' BorderBrush='Blue' "
                                 "BorderThickness='3'><TextBlock>1.2.3.4</TextBlock>")},
        {"unknown element after content",
         std::string("<StackPanel><TextBlock>abc</TextBlock><Grid/></StackPanel>")},
        {"bad colour after content",
         std::string("<StackPanel><TextBlock Foreground='Red'>abc</TextBlock>"
                     "<TextBlock Foreground='Reddish'>def</TextBlock></StackPanel>")},
    };
    {
        const TestWindow control = NewStatic(kPublicIpBox);
        const MarkupStatic untouched;
        const std::unique_ptr<Surface> screen = Paint(untouched, control.get());
        EXPECT_EQ(screen->Find([](COLORREF c) { return !IsFace(c); }).count, 0)
            << "before any text is set";
    }
    for (const Case& c : cases) {
        // Each replaces a drawn address: nothing of that may stay either.
        const TestWindow control = NewStatic(kPublicIpBox);
        MarkupStatic box;
        box.SetMarkup(control.get(), PublicIpMarkup("203.0.113.45"));
        EXPECT_EQ(TextOf(control.get()), "203.0.113.45") << "what a screen reader reads";
        box.SetMarkup(control.get(), c.markup);
        EXPECT_EQ(TextOf(control.get()), "") << c.name << ": nothing is read out";
        const std::unique_ptr<Surface> screen = Paint(box, control.get());
        EXPECT_EQ(screen->Find([](COLORREF colour) { return !IsFace(colour); }).count, 0) << c.name;
    }
}

TEST_F(MarkupStaticDrawing, PublicIpBoxHasItsBorderFillAndCentredBoldAddress) {
    const SIZE size = kPublicIpBox;
    const std::unique_ptr<Surface> screen = Draw(PublicIpMarkup("203.0.113.45"), size);
    const COLORREF border = RGB(0x76, 0x76, 0x76);
    const COLORREF fill = RGB(0xe4, 0xec, 0xf7);
    const int right = size.cx - 1;
    const int bottom = size.cy - 1;
    for (const POINT edge :
         {POINT{0, 0}, POINT{right, 0}, POINT{0, bottom}, POINT{right, bottom}, POINT{right / 2, 0},
          POINT{0, bottom / 2}, POINT{right, bottom / 2}, POINT{right / 2, bottom}}) {
        EXPECT_EQ(screen->At(edge.x, edge.y), border)
            << edge.x << "," << edge.y << ": " << Describe(screen->At(edge.x, edge.y));
    }
    for (const POINT inside : {POINT{1, 1}, POINT{right - 1, bottom - 1}, POINT{3, bottom / 2}}) {
        EXPECT_EQ(screen->At(inside.x, inside.y), fill) << inside.x << "," << inside.y;
    }
    EXPECT_EQ(screen->Find(IsFace).count, 0) << "the box covers the whole control";

    const Surface::Ink text = screen->Find(IsDark);
    ASSERT_GT(text.count, 100);
    // Inside the border and its padding, and centred both ways.
    EXPECT_GE(text.bounds.left, 5);
    EXPECT_LE(text.bounds.right, right - 5);
    EXPECT_NEAR((text.bounds.left + text.bounds.right) / 2, size.cx / 2, 4);
    EXPECT_NEAR((text.bounds.top + text.bounds.bottom) / 2, size.cy / 2, 4);
    EXPECT_GT(text.Width(), 80) << "twelve characters at 20 pixels";
}

TEST_F(MarkupStaticDrawing, LevelAndExpiryTextsShowTheirColourAtTheLeft) {
    struct Case {
        const char* name;
        std::u16string markup;
        bool (*isInColour)(COLORREF);
    };
    const auto isGray = [](COLORREF c) {
        return IsNeutral(c) && !IsFace(c) && Gray(c) >= 110 && Gray(c) <= 150;
    };
    const Case cases[] = {
        {"level 0", ServiceLevelMarkup(0), isGray},
        {"level 2", ServiceLevelMarkup(2), IsGreen},
        {"running", ExpiryRunningMarkup(u"2030-01-15"), IsGreen},
        {"ended", ExpiryEndedMarkup(), IsRed},
    };
    for (const Case& c : cases) {
        const std::unique_ptr<Surface> screen = Draw(c.markup, kLevelBox);
        const Surface::Ink ink = screen->Find([](COLORREF colour) { return !IsFace(colour); });
        ASSERT_GT(ink.count, 0) << c.name;
        EXPECT_LE(ink.bounds.left, 3) << c.name;
        EXPECT_LE(ink.bounds.top, 6) << c.name;
        EXPECT_GT(ink.Width(), 60) << c.name << ": seven or more characters";
        EXPECT_GT(screen->Find(c.isInColour).count, 20) << c.name;
        // Nothing in another colour, and never black: the run's colour is the text's colour.
        EXPECT_EQ(screen->Find(IsBlack).count, 0) << c.name;
        const auto otherColour = [&](COLORREF colour) {
            return !IsFace(colour) && (IsRed(colour) || IsGreen(colour)) && !c.isInColour(colour);
        };
        EXPECT_EQ(screen->Find(otherColour).count, 0) << c.name;
    }
}

TEST_F(MarkupStaticDrawing, SizeAndWeightComeFromTheMarkupElseFromTheWindowsFont) {
    const auto drawn = [&](const std::string& attributes, int fontPixels) {
        const TestWindow control = NewStatic({300, 80}, fontPixels);
        MarkupStatic box;
        box.SetMarkup(control.get(), "<TextBlock " + attributes + ">203.0.113.45</TextBlock>");
        return Paint(box, control.get())->Find(IsDark);
    };
    const Surface::Ink normal = drawn("FontSize='20' FontWeight='Normal'", 10);
    const Surface::Ink bold = drawn("FontSize='20' FontWeight='Bold'", 10);
    const Surface::Ink large = drawn("FontSize='40'", 10);
    const Surface::Ink windowSmall = drawn("", 10);
    const Surface::Ink windowLarge = drawn("", 30);

    EXPECT_GT(bold.count, normal.count * 5 / 4) << "bold strokes are heavier";
    EXPECT_GT(large.Height(), normal.Height() * 3 / 2);
    EXPECT_GT(windowLarge.Height(), windowSmall.Height() * 2);
    EXPECT_EQ(drawn("FontSize='20'", 30).Height(), normal.Height())
        << "a size in the markup wins over the window's";
}

TEST_F(MarkupStaticDrawing, WrappingKeepsTextInsideTheWidth) {
    const std::string words = "alpha beta gamma delta epsilon zeta eta theta";
    const SIZE size{120, 200};
    const Surface::Ink wrapped =
        Draw("<TextBlock FontSize='16' TextWrapping='Wrap'>" + words + "</TextBlock>", size)
            ->Find(IsDark);
    const Surface::Ink oneLine =
        Draw("<TextBlock FontSize='16'>" + words + "</TextBlock>", size)->Find(IsDark);
    // A word longer than the line is broken too.
    const Surface::Ink longWord =
        Draw("<TextBlock FontSize='16' TextWrapping='Wrap'>2001:db8:85a3:8d3:1319:8a2e:370:7348"
             "</TextBlock>",
             size)
            ->Find(IsDark);

    EXPECT_GT(wrapped.Height(), 3 * 16) << "four lines or more";
    EXPECT_LT(wrapped.bounds.right, size.cx);
    EXPECT_LT(oneLine.Height(), 24);
    EXPECT_GE(oneLine.bounds.right, size.cx - 2) << "cut at the control's edge";
    EXPECT_GT(longWord.Height(), 2 * 16);
    EXPECT_LT(longWord.bounds.right, size.cx);
}

// At 200 % every length of the markup is twice as many pixels: the border, the padding, the text.
TEST_F(MarkupStaticDrawing, LengthsScaleWithTheDensity) {
    const SIZE size{kPublicIpBox.cx * 2, kPublicIpBox.cy * 2};
    const std::unique_ptr<Surface> single = Draw(PublicIpMarkup("203.0.113.45"), kPublicIpBox);
    const std::unique_ptr<Surface> twice = Draw(PublicIpMarkup("203.0.113.45"), size, 192);
    const COLORREF border = RGB(0x76, 0x76, 0x76);
    EXPECT_EQ(single->At(1, 50), RGB(0xe4, 0xec, 0xf7)) << "one pixel of border at 100 %";
    EXPECT_EQ(twice->At(1, 100), border) << "two at 200 %";
    EXPECT_EQ(twice->At(2, 100), RGB(0xe4, 0xec, 0xf7));
    const int singleHeight = single->Find(IsDark).Height();
    const int twiceHeight = twice->Find(IsDark).Height();
    EXPECT_NEAR(twiceHeight, singleHeight * 2, 3);
}

} // namespace
} // namespace morvex::testing
