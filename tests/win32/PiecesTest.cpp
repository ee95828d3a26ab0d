// The Windows program's toolkit pieces in this process, on the suite's desktop: the logo, the
// buttons' images, and the window thread's call queue with the display hand-over.
#include "PngFile.h"
#include "TestSurface.h"
#include "WaitUntil.h"
#include "service/ControlIds.h"
#include "win32/ButtonImage.h"
#include "win32/CTransparentStatic.h"
#include "win32/ComApartment.h"
#include "win32/DisplayBridge.h"
#include "win32/GdiObjects.h"
#include "win32/WindowCallQueue.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace morvex::testing {
namespace {

// Under the logo, a colour neither white nor any picture's, so that it shows wherever the logo
// draws nothing.
constexpr COLORREF kUnder = RGB(0xd9, 0xe3, 0xcf);

class LogoControl : public ::testing::Test {
protected:
    // What the logo draws at `width` × `height`.
    std::unique_ptr<Surface> Paint(CTransparentStatic& logo, int width, int height) {
        const TestWindow control =
            NewWindow(L"Static", SS_OWNERDRAW, width, height, m_parent.get());
        auto surface = std::make_unique<Surface>(width, height, kUnder);
        DRAWITEMSTRUCT item{};
        item.CtlType = ODT_STATIC;
        item.hwndItem = control.get();
        item.hDC = surface->Dc();
        item.rcItem = {0, 0, width, height};
        logo.DrawItem(item);
        return surface;
    }

    const ComApartment m_com;
    const TestWindow m_parent = NewWindow(L"Static", 0, 800, 600);
};

// 300 × 80 as the logo is, one colour to each quarter.
std::vector<BYTE> Quarters() {
    ImagePixels image = Filled(300, 80, 0);
    const COLORREF colours[2][2] = {{RGB(255, 0, 0), RGB(0, 255, 0)},
                                    {RGB(0, 0, 255), RGB(255, 255, 0)}};
    for (int y = 0; y < 80; ++y) {
        for (int x = 0; x < 300; ++x) {
            const COLORREF colour = colours[y / 40][x / 150];
            BYTE* pixel = &image.bgra[(static_cast<std::size_t>(y) * 300 + x) * 4];
            pixel[0] = GetBValue(colour);
            pixel[1] = GetGValue(colour);
            pixel[2] = GetRValue(colour);
        }
    }
    return EncodePng(image);
}

TEST_F(LogoControl, TheImageIsStretchedToTheWholeControlInEachDirection) {
    const std::vector<BYTE> quarters = Quarters();
    CTransparentStatic logo(quarters, quarters);
    for (const SIZE size : {SIZE{300, 80}, SIZE{200, 50}, SIZE{100, 100}, SIZE{40, 160}}) {
        const std::unique_ptr<Surface> screen = Paint(logo, size.cx, size.cy);
        const int w = size.cx;
        const int h = size.cy;
        struct Sample {
            POINT at;
            COLORREF expected;
        };
        // The middle of each quarter and the outermost pixel of each corner: a picture that kept
        // its proportions or left a margin misses one of them.
        const Sample samples[] = {
            {{w / 4, h / 4}, RGB(255, 0, 0)},
            {{3 * w / 4, h / 4}, RGB(0, 255, 0)},
            {{w / 4, 3 * h / 4}, RGB(0, 0, 255)},
            {{3 * w / 4, 3 * h / 4}, RGB(255, 255, 0)},
            {{0, 0}, RGB(255, 0, 0)},
            {{w - 1, 0}, RGB(0, 255, 0)},
            {{0, h - 1}, RGB(0, 0, 255)},
            {{w - 1, h - 1}, RGB(255, 255, 0)},
        };
        for (const Sample& sample : samples) {
            const COLORREF actual = screen->At(sample.at.x, sample.at.y);
            EXPECT_TRUE(Near(actual, sample.expected))
                << w << "x" << h << " at " << sample.at.x << "," << sample.at.y << ": "
                << Describe(actual) << ", not " << Describe(sample.expected);
        }
    }
}

TEST_F(LogoControl, TransparentPartsShowWhiteAndHalfTransparentOnesBlendWithIt) {
    struct Case {
        BYTE alpha;
        COLORREF shown;
    };
    // Blue over white: transparent, a quarter opaque, three quarters opaque, opaque.
    const Case cases[] = {{0, RGB(255, 255, 255)},
                          {64, RGB(191, 191, 255)},
                          {191, RGB(64, 64, 255)},
                          {255, RGB(0, 0, 255)}};
    for (const Case& c : cases) {
        const std::vector<BYTE> png = EncodePng(Filled(300, 80, RGB(0, 0, 255), c.alpha));
        CTransparentStatic logo(png, png);
        const COLORREF shown = Paint(logo, 150, 40)->At(75, 20);
        EXPECT_TRUE(Near(shown, c.shown)) << "alpha " << int{c.alpha} << ": " << Describe(shown);
    }
}

TEST_F(LogoControl, WithoutAnImageNothingIsDrawn) {
    const std::vector<BYTE> notAPicture = {'n', 'o', 't', ' ', 'P', 'N', 'G'};
    for (const std::vector<BYTE>& bytes : {std::vector<BYTE>(), notAPicture}) {
        CTransparentStatic logo(bytes, bytes);
        const std::unique_ptr<Surface> screen = Paint(logo, 120, 30);
        EXPECT_EQ(screen->At(0, 0), kUnder);
        EXPECT_EQ(screen->At(60, 15), kUnder);
    }
}

// Where the control is larger than the picture (150 % and more), the copy twice as large is
// shrunk rather than the picture stretched.
TEST_F(LogoControl, TheLargeCopyIsDrawnWhereThePictureWouldBeEnlarged) {
    const std::vector<BYTE> picture = EncodePng(Filled(300, 80, RGB(255, 0, 0)));
    const std::vector<BYTE> large = EncodePng(Filled(600, 160, RGB(0, 255, 0)));
    CTransparentStatic logo(picture, large);
    EXPECT_TRUE(Near(Paint(logo, 300, 80)->At(150, 40), RGB(255, 0, 0)));
    EXPECT_TRUE(Near(Paint(logo, 450, 120)->At(225, 60), RGB(0, 255, 0)));
}

// The icon a button shows: its size and the colour of its middle.
struct ShownIcon {
    int side = 0;
    COLORREF middle = 0;
};

ShownIcon IconOf(HWND button) {
    const auto icon = reinterpret_cast<HICON>(SendMessageW(button, BM_GETIMAGE, IMAGE_ICON, 0));
    ICONINFO info{};
    if (icon == nullptr || !GetIconInfo(icon, &info)) {
        return {};
    }
    const UniqueBitmap colour(info.hbmColor);
    const UniqueBitmap mask(info.hbmMask);
    BITMAP bitmap{};
    GetObjectW(colour.get(), sizeof bitmap, &bitmap);
    const UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
    const SelectedObject selected(dc.get(), colour.get());
    return {bitmap.bmWidth, GetPixel(dc.get(), bitmap.bmWidth / 2, bitmap.bmHeight / 2)};
}

// The program's own manifest (morvex.exe's), in force on this thread for the object's life: its
// windows are then the common controls 6 ones the program gets.
class ProgramManifest {
public:
    ProgramManifest() {
        const std::wstring program = std::filesystem::absolute(MORVEX_PROGRAM).wstring();
        ACTCTXW context{};
        context.cbSize = sizeof context;
        context.dwFlags = ACTCTX_FLAG_RESOURCE_NAME_VALID;
        context.lpSource = program.c_str();
        context.lpResourceName = MAKEINTRESOURCEW(1);
        m_context = CreateActCtxW(&context);
        EXPECT_NE(m_context, INVALID_HANDLE_VALUE) << GetLastError();
        EXPECT_TRUE(ActivateActCtx(m_context, &m_cookie));
    }
    ~ProgramManifest() {
        DeactivateActCtx(0, m_cookie);
        ReleaseActCtx(m_context);
    }
    ProgramManifest(const ProgramManifest&) = delete;
    ProgramManifest& operator=(const ProgramManifest&) = delete;

private:
    HANDLE m_context = INVALID_HANDLE_VALUE;
    ULONG_PTR m_cookie = 0;
};

TEST(ButtonImage, TheLargeCopyIsShrunkToTheDensitysSizeAbove100Percent) {
    const ComApartment com;
    const ProgramManifest manifest;
    const TestWindow parent = NewWindow(L"Static", 0, 400, 300);
    const TestWindow button = NewWindow(L"Button", BS_PUSHBUTTON, 120, 40, parent.get());
    const std::vector<BYTE> picture = EncodePng(Filled(24, 24, RGB(255, 0, 0)));
    const std::vector<BYTE> large = EncodePng(Filled(48, 48, RGB(0, 255, 0)));
    ButtonImage image(picture, large);
    struct Case {
        UINT dpi;
        int side;
        COLORREF from;
    };
    const Case cases[] = {{96, 24, RGB(255, 0, 0)},
                          {120, 30, RGB(0, 255, 0)},
                          {144, 36, RGB(0, 255, 0)},
                          {192, 48, RGB(0, 255, 0)},
                          {96, 24, RGB(255, 0, 0)}};
    for (const Case& c : cases) {
        image.Apply(button.get(), c.dpi);
        const ShownIcon shown = IconOf(button.get());
        EXPECT_EQ(shown.side, c.side) << c.dpi;
        EXPECT_TRUE(Near(shown.middle, c.from)) << c.dpi << ": " << Describe(shown.middle);
    }
}

// A window whose procedure runs the queue's calls, as the main window's does.
LRESULT CALLBACK QueueWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WindowCallQueue::kMessage) {
        reinterpret_cast<WindowCallQueue*>(GetWindowLongPtrW(window, GWLP_USERDATA))->RunPosted();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

class CallQueue : public ::testing::Test {
protected:
    CallQueue() {
        m_window = NewWindowOfClass(L"morvex call queue test", QueueWindowProc, 0, 0, HWND_MESSAGE);
        SetWindowLongPtrW(m_window.get(), GWLP_USERDATA, reinterpret_cast<LONG_PTR>(&m_queue));
        m_queue.Attach(m_window.get());
    }

    // Turns the window thread's message loop until `done` holds (at most 30 s).
    static bool PumpUntil(const std::function<bool()>& done) {
        return WaitUntil([&] {
            MSG message{};
            while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
                DispatchMessageW(&message);
            }
            return done();
        });
    }

    WindowCallQueue m_queue;
    TestWindow m_window;
};

// Changes asked for on the worker reach the window's thread in the order asked, the caller never
// waiting; on the window's own thread a change is applied at once; none reaches a window that is
// being destroyed.
TEST_F(CallQueue, ChangesFromAnotherThreadArriveInOrderAndNotOnceTheWindowHasGone) {
    const DWORD windowThread = GetCurrentThreadId();
    std::vector<DisplayChange> applied;
    std::vector<DWORD> threads;
    DisplayBridge bridge(m_queue, windowThread, [&](const DisplayChange& change) {
        applied.push_back(change);
        threads.push_back(GetCurrentThreadId());
    });

    bridge.HandOver({IDC_STATUS, std::string("at once")});
    ASSERT_EQ(applied.size(), 1u) << "applied at once on the window's thread";

    constexpr int kChanges = 200;
    std::thread worker([&] {
        for (int i = 0; i < kChanges; ++i) {
            bridge.HandOver({i % 2 == 0 ? IDC_STATUS : IDC_LEVEL,
                             i % 2 == 0 ? DisplayText(std::to_string(i))
                                        : DisplayText(std::u16string(u"level"))});
        }
    });
    worker.join(); // every change was handed over without the window's thread turning once
    ASSERT_TRUE(PumpUntil([&] { return applied.size() == kChanges + 1; })) << applied.size();
    for (int i = 0; i < kChanges; ++i) {
        const DisplayChange& change = applied[static_cast<std::size_t>(i) + 1];
        EXPECT_EQ(change.control, i % 2 == 0 ? IDC_STATUS : IDC_LEVEL) << i;
        if (i % 2 == 0) {
            EXPECT_EQ(std::get<std::string>(change.text), std::to_string(i));
        }
    }
    EXPECT_EQ(std::count(threads.begin(), threads.end(), windowThread), kChanges + 1);

    // The window is going: what is handed over now is dropped, and so is what still waits.
    std::thread late([&] { bridge.HandOver({IDC_STATUS, std::string("waiting")}); });
    late.join();
    m_queue.Close();
    std::thread later([&] { bridge.HandOver({IDC_STATUS, std::string("too late")}); });
    later.join();
    PumpUntil([] { return true; });
    m_window.reset();
    EXPECT_EQ(applied.size(), kChanges + 1u);
}

// Once closed the queue keeps nothing: what waited is let go at once, a later call is refused and
// let go, and no window attached afterwards runs any of it.
TEST_F(CallQueue, AClosedQueueKeepsNoCallAndTakesNoWindowAgain) {
    const auto held = std::make_shared<int>(0);
    int ran = 0;
    const auto call = [held, &ran] { ++ran; };
    ASSERT_TRUE(m_queue.Post(call));
    m_queue.Close();
    EXPECT_EQ(held.use_count(), 2) << "the waiting call was let go";
    EXPECT_FALSE(m_queue.Post(call));
    EXPECT_EQ(held.use_count(), 2) << "the refused call was let go";

    m_queue.Attach(m_window.get());
    EXPECT_FALSE(m_queue.Post(call));
    PumpUntil([] { return true; });
    EXPECT_EQ(ran, 0);
    EXPECT_EQ(held.use_count(), 2);
}

// A call may post another; it runs after the calls already waiting, on a later turn.
TEST_F(CallQueue, ACallPostedByACallRunsAfterThoseWaiting) {
    std::vector<std::string> order;
    m_queue.Post([&] {
        order.push_back("first");
        m_queue.Post([&] { order.push_back("posted by first"); });
    });
    m_queue.Post([&] { order.push_back("second"); });
    ASSERT_TRUE(PumpUntil([&] { return order.size() == 3; }));
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second", "posted by first"}));
}

} // namespace
} // namespace morvex::testing
