/*
 * Checks the logo control by the pixels its parent window renders, and the About box by its
 * labels, geometry and ways of closing. The logo tests share a fixture that gives the window an
 * unusual background colour, writes image files to a temporary folder and grabs the part of the
 * window under the logo, so that a stretched picture, a white backing and an undrawn control can
 * be told apart. The About tests look up the box's children by their content and compare their
 * places in dialog units converted with the box's own font.
 */
#include "ui/CAboutDlg.h"
#include "ui/CTransparentStatic.h"
#include "ui/DialogUnits.h"

#include <gtest/gtest.h>

#include <QColor>
#include <QFile>
#include <QFontMetrics>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QPalette>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <cstdlib>
#include <functional>

namespace morvex::testing {
namespace {

// A dialog face that is neither white nor any default palette's, so that it shows wherever the
// window behind the logo shows through.
const QColor kDialogFace(0xd9, 0xe3, 0xcf);

// Allows a difference of 2 in each colour channel for rounding in scaling and blending; alpha is
// not compared.
bool Near(QColor actual, QColor expected) {
    return std::abs(actual.red() - expected.red()) <= 2 &&
           std::abs(actual.green() - expected.green()) <= 2 &&
           std::abs(actual.blue() - expected.blue()) <= 2;
}

std::string Describe(QColor color) {
    return color.name().toStdString();
}

// A logo on a window with a known background; what the screen shows of it is taken from the
// window's own rendering.
class LogoControl : public ::testing::Test {
protected:
    // The logo starts without an image and at its default size. Tests that need a certain size set
    // it through Screen, and those that build a control of their own lay it over the same spot.
    LogoControl() {
        QPalette palette = m_window.palette();
        palette.setColor(QPalette::Window, kDialogFace);
        m_window.setPalette(palette);
        m_window.setAutoFillBackground(true);
        m_window.resize(400, 300);
        m_logo = new CTransparentStatic(&m_window); // the window owns it
        m_logo->move(20, 30);
    }

    // Saves `image` as a PNG file in the test's temporary folder and gives its path.
    QString Save(const QImage& image, const QString& name) {
        const QString path = m_folder.filePath(name);
        EXPECT_TRUE(image.save(path, "PNG")) << path.toStdString();
        return path;
    }

    // The file is closed, and so flushed, when QFile goes out of scope, which puts the bytes on
    // disk before the caller loads the path.
    QString Write(const QByteArray& bytes, const QString& name) {
        const QString path = m_folder.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // Grabs from the window instead of the logo, so that the window's background is in the picture
    // wherever the logo draws nothing. The image has the requested size in pixels as long as the
    // device pixel ratio is 1.
    QImage Screen(QSize size) {
        m_logo->resize(size);
        return m_window.grab(m_logo->geometry()).toImage();
    }

    // Declared before the window, so the folder and its files outlive the window and its logo.
    QTemporaryDir m_folder;
    QWidget m_window;
    CTransparentStatic* m_logo = nullptr;
};

// 300 x 80 as the logo is, one colour to each quarter.
QImage Quarters() {
    QImage image(300, 80, QImage::Format_RGB32);
    QPainter painter(&image);
    painter.fillRect(0, 0, 150, 40, Qt::red);
    painter.fillRect(150, 0, 150, 40, Qt::green);
    painter.fillRect(0, 40, 150, 40, Qt::blue);
    painter.fillRect(150, 40, 150, 40, Qt::yellow);
    return image;
}

// A tenth of the size of Quarters in each direction; a single colour is enough where a test asks
// only which image is shown.
QImage Filled(QColor color) {
    QImage image(30, 8, QImage::Format_RGB32);
    image.fill(color);
    return image;
}

TEST_F(LogoControl, TheImageIsStretchedToTheWholeControlInEachDirection) {
    m_logo->LoadImage(Save(Quarters(), QStringLiteral("quarters.png")));
    ASSERT_TRUE(m_logo->HasImage());
    // The natural size, a near match of its proportions, a square and an upright shape. With its
    // proportions kept, the 300 x 80 picture would be only about 27 pixels high in the 100 x 100
    // control, and the corner samples would miss it.
    for (const QSize size : {QSize(300, 80), QSize(200, 50), QSize(100, 100), QSize(40, 160)}) {
        const QImage screen = Screen(size);
        ASSERT_EQ(screen.size(), size);
        const int w = size.width();
        const int h = size.height();
        struct Sample {
            QPoint at;
            QColor expected;
        };
        // The middle of each quarter and the outermost pixel of each corner: a picture that kept
        // its proportions or left a margin misses one of them.
        const Sample samples[] = {
            {{w / 4, h / 4}, Qt::red},
            {{3 * w / 4, h / 4}, Qt::green},
            {{w / 4, 3 * h / 4}, Qt::blue},
            {{3 * w / 4, 3 * h / 4}, Qt::yellow},
            {{0, 0}, Qt::red},
            {{w - 1, 0}, Qt::green},
            {{0, h - 1}, Qt::blue},
            {{w - 1, h - 1}, Qt::yellow},
        };
        for (const Sample& sample : samples) {
            const QColor actual = screen.pixelColor(sample.at);
            EXPECT_TRUE(Near(actual, sample.expected))
                << size.width() << "x" << size.height() << " at " << sample.at.x() << ","
                << sample.at.y() << ": " << Describe(actual) << ", not "
                << Describe(sample.expected);
        }
    }
}

TEST_F(LogoControl, TransparentPartsShowWhiteAndHalfTransparentOnesBlendWithIt) {
    // Three bands of blue: transparent, a quarter opaque, three quarters opaque.
    const int alphas[] = {0, 64, 191};
    // This format stores colour and alpha apart, not premultiplied, so the blue of 255 goes into
    // the file unchanged beside an alpha of 64.
    QImage image(60, 20, QImage::Format_ARGB32);
    for (int band = 0; band < 3; ++band) {
        for (int y = 0; y < image.height(); ++y) {
            for (int x = band * 20; x < band * 20 + 20; ++x) {
                image.setPixelColor(x, y, QColor(0, 0, 255, alphas[band]));
            }
        }
    }
    m_logo->LoadImage(Save(image, QStringLiteral("bands.png")));
    ASSERT_TRUE(m_logo->HasImage());

    // Twice the image's size, which makes each band 40 pixels wide. The samples at x = 20, 60 and
    // 100 are band centres, away from the edges where scaling may mix neighbouring bands.
    const QImage screen = Screen(QSize(120, 40));
    for (int band = 0; band < 3; ++band) {
        // Blue over white: red and green fall with the opacity, blue stays full.
        const int rest = 255 - (255 * alphas[band] + 127) / 255;
        // Adding 127 rounds the division to the nearest value. Alpha 0 leaves 255, plain white;
        // alpha 64 gives 16447 / 255 = 64 and leaves 191; alpha 191 leaves 64. Blending with the
        // dialog face instead of white would lower the blue channel and fail.
        const QColor expected(rest, rest, 255);
        const QColor actual = screen.pixelColor(band * 40 + 20, 20);
        EXPECT_TRUE(Near(actual, expected)) << "alpha " << alphas[band] << ": " << Describe(actual)
                                            << ", not " << Describe(expected);
    }
}

TEST_F(LogoControl, WithoutAnImageNothingIsDrawnOverTheWindow) {
    QByteArray truncated;
    {
        QFile logo(QStringLiteral(":/morvex/images/logo.png"));
        ASSERT_TRUE(logo.open(QIODevice::ReadOnly));
        truncated = logo.read(120); // the header and the start of the pixels
    }
    struct Case {
        const char* name;
        QString path;
    };
    const Case cases[] = {
        {"nothing loaded", QString()},
        {"missing resource", QStringLiteral(":/morvex/images/no-such-logo.png")},
        {"missing file", m_folder.filePath(QStringLiteral("no-such-logo.png"))},
        {"not an image", Write("this is not a picture\n", QStringLiteral("text.png"))},
        {"empty file", Write(QByteArray(), QStringLiteral("empty.png"))},
        {"cut-off image", Write(truncated, QStringLiteral("cut-off.png"))},
    };
    for (const Case& c : cases) {
        // A new control for each case, so that no case depends on what an earlier one loaded. The
        // fixture's own logo lies below it and has no image in this test either.
        CTransparentStatic logo(&m_window);
        logo.setGeometry(20, 30, 200, 50);
        // A null path marks the case in which LoadImage is not called at all; the other cases call
        // it with something that cannot be decoded.
        if (!c.path.isNull()) {
            logo.LoadImage(c.path);
        }
        EXPECT_FALSE(logo.HasImage()) << c.name;
        const QImage screen = m_window.grab(logo.geometry()).toImage();
        int others = 0;
        for (int y = 0; y < screen.height(); ++y) {
            for (int x = 0; x < screen.width(); ++x) {
                // Compared exactly and not with Near: the background is a plain fill, so even a
                // faint trace of drawing counts.
                others += screen.pixelColor(x, y) != kDialogFace ? 1 : 0;
            }
        }
        EXPECT_EQ(others, 0) << c.name << ": pixels other than the window's background";
    }
}

// The order matters: a failed load must leave room for a later one, while after the red image
// neither a second good image nor another failure may change what is shown.
TEST_F(LogoControl, TheFirstImageThatDecodesIsKeptForGood) {
    m_logo->LoadImage(m_folder.filePath(QStringLiteral("no-such-logo.png")));
    EXPECT_FALSE(m_logo->HasImage());
    m_logo->LoadImage(Save(Filled(Qt::red), QStringLiteral("red.png")));
    EXPECT_TRUE(m_logo->HasImage());
    m_logo->LoadImage(Save(Filled(Qt::blue), QStringLiteral("blue.png")));
    m_logo->LoadImage(QStringLiteral(":/morvex/images/no-such-logo.png"));
    EXPECT_TRUE(m_logo->HasImage());
    const QImage screen = Screen(QSize(60, 20));
    EXPECT_TRUE(Near(screen.pixelColor(30, 10), Qt::red)) << Describe(screen.pixelColor(30, 10));

    // The program's own logo decodes when read whole, so the cut-off case above fails because of
    // the cut and not because of the picture.
    CTransparentStatic programLogo;
    programLogo.LoadImage(QStringLiteral(":/morvex/images/logo.png"));
    EXPECT_TRUE(programLogo.HasImage());
}

TEST_F(LogoControl, ALeftClickInsideIsReportedWithOrWithoutAnImage) {
    const QString image = Save(Quarters(), QStringLiteral("quarters.png"));
    m_window.show();
    struct Case {
        const char* name;
        std::function<void(QWidget&)> act;
        int clicks;
    };
    const Case cases[] = {
        {"left click", [](QWidget& w) { QTest::mouseClick(&w, Qt::LeftButton); }, 1},
        {"right click", [](QWidget& w) { QTest::mouseClick(&w, Qt::RightButton); }, 0},
        {"released outside",
         [](QWidget& w) {
             // The press at (10, 10) is inside. The release goes to the same widget but lies 5
             // pixels beyond its right edge, x = 205 for a width of 200, so the pair must not
             // count as a click.
             QTest::mousePress(&w, Qt::LeftButton, {}, QPoint(10, 10));
             QTest::mouseRelease(&w, Qt::LeftButton, {}, QPoint(w.width() + 5, 10));
         },
         0},
    };
    for (const bool withImage : {false, true}) {
        for (const Case& c : cases) {
            CTransparentStatic logo(&m_window);
            logo.setGeometry(20, 30, 200, 50);
            // A child created after its window is already visible stays hidden until it is shown
            // itself.
            logo.show();
            if (withImage) {
                logo.LoadImage(image);
            }
            ASSERT_EQ(logo.HasImage(), withImage);
            // Connected after loading, so the count holds just the signals that the mouse action
            // causes.
            QSignalSpy clicked(&logo, &CTransparentStatic::clicked);
            c.act(logo);
            EXPECT_EQ(clicked.count(), c.clicks)
                << c.name << (withImage ? " with" : " without") << " an image";
        }
    }
}

// Gives the first label whose text matches exactly. When there is none it records a failure and
// returns null without ending the test, so callers check the pointer before using it.
QLabel* LabelWithText(const QDialog& box, const QString& text) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text() == text) {
            return label;
        }
    }
    ADD_FAILURE() << "no label " << text.toStdString();
    return nullptr;
}

// Matches by the start of the text, which leaves the rest of the line open.
QLabel* CopyrightLabel(const QDialog& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (label->text().startsWith(QStringLiteral("Copyright (C) "))) {
            return label;
        }
    }
    ADD_FAILURE() << "no copyright line";
    return nullptr;
}

// The icon is recognised as the label that carries a pixmap; text labels have a null one.
QLabel* IconLabel(const QDialog& box) {
    for (QLabel* label : box.findChildren<QLabel*>()) {
        if (!label->pixmap().isNull()) {
            return label;
        }
    }
    ADD_FAILURE() << "no icon";
    return nullptr;
}

// A second button would fail the test but still give the first one back; null comes back only when
// there is no button.
QPushButton* OkButton(const QDialog& box) {
    const auto buttons = box.findChildren<QPushButton*>();
    EXPECT_EQ(buttons.size(), 1);
    return buttons.isEmpty() ? nullptr : buttons.front();
}

TEST(AboutBox, NamesTheProgramItsVersionAndCopyrightWithOkAsTheDefault) {
    CAboutDlg box;
    box.show();
    EXPECT_EQ(box.windowTitle(), QStringLiteral("About morvex"));
    EXPECT_NE(LabelWithText(box, QStringLiteral("morvex, Version 1.0")), nullptr);
    EXPECT_NE(CopyrightLabel(box), nullptr);
    EXPECT_NE(IconLabel(box), nullptr);
    QPushButton* ok = OkButton(box);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->text(), QStringLiteral("OK"));
    EXPECT_TRUE(ok->isDefault());
    // Asks the box for its own focus child, which is known even if the window system has not made
    // the box active.
    EXPECT_EQ(box.focusWidget(), ok);

    const Qt::WindowFlags flags = box.windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowTitleHint));
    EXPECT_TRUE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowContextHelpButtonHint));
}

TEST(AboutBox, KeepsTheSizeAndPlacesOfItsTemplate) {
    CAboutDlg box;
    box.show();
    // family() gives the name that was asked for, not the font the platform puts in its place, so
    // this holds on systems that have no such font.
    EXPECT_EQ(box.font().family(), QStringLiteral("MS Shell Dlg"));
    EXPECT_EQ(box.font().pointSize(), 8);
    const DialogUnits units(box.font());
    const QSize size(units.X(170), units.Y(62));
    EXPECT_EQ(box.size(), size);
    // Equal minimum and maximum sizes are what keep the user from resizing the box.
    EXPECT_EQ(box.minimumSize(), size);
    EXPECT_EQ(box.maximumSize(), size);

    QLabel* icon = IconLabel(box);
    QLabel* version = LabelWithText(box, QStringLiteral("morvex, Version 1.0"));
    QLabel* copyright = CopyrightLabel(box);
    QPushButton* ok = OkButton(box);
    // The lookups report a missing child without stopping, so the test has to end here before the
    // pointers are used.
    ASSERT_TRUE(icon != nullptr && version != nullptr && copyright != nullptr && ok != nullptr);
    EXPECT_EQ(icon->geometry(), units.ToPixels(14, 14, 21, 20));
    EXPECT_EQ(version->geometry(), units.ToPixels(42, 14, 114, 8));
    EXPECT_EQ(copyright->geometry(), units.ToPixels(42, 26, 114, 8));
    EXPECT_EQ(ok->geometry(), units.ToPixels(113, 41, 50, 14));

    // Measured in device-independent pixels like the label: a pixmap of 64 pixels with a ratio of
    // 2 counts as 32. The icon may be smaller than its place but not larger.
    const QSize iconSize = icon->pixmap().deviceIndependentSize().toSize();
    EXPECT_LE(iconSize.width(), icon->width());
    EXPECT_LE(iconSize.height(), icon->height());
    // Each line is whole in its place, not cut off at the right.
    for (const QLabel* line : {version, copyright}) {
        EXPECT_LE(QFontMetrics(line->font()).horizontalAdvance(line->text()), line->width())
            << line->text().toStdString();
    }
}

TEST(AboutBox, ClosesWithOkEnterEscAndTheCloseBox) {
    struct Case {
        const char* name;
        std::function<void(CAboutDlg&)> close;
        int result;
    };
    const Case cases[] = {
        {"OK", [](CAboutDlg& box) { QTest::mouseClick(OkButton(box), Qt::LeftButton); },
         QDialog::Accepted},
        {"Enter", [](CAboutDlg& box) { QTest::keyClick(&box, Qt::Key_Return); }, QDialog::Accepted},
        {"Esc", [](CAboutDlg& box) { QTest::keyClick(&box, Qt::Key_Escape); }, QDialog::Rejected},
        {"close box", [](CAboutDlg& box) { box.close(); }, QDialog::Rejected},
    };
    for (const Case& c : cases) {
        CAboutDlg box;
        box.show();
        // -1 is neither Accepted (1) nor Rejected (0). Without it, a box that never set a result
        // could pass the Esc and close box cases, since a dialog's result starts at 0.
        box.setResult(-1);
        c.close(box);
        EXPECT_EQ(box.result(), c.result) << c.name;
        EXPECT_FALSE(box.isVisible()) << c.name;
    }
}

} // namespace
} // namespace morvex::testing
