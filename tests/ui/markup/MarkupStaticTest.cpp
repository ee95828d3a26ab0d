/*
 * Checks what a MarkupStatic really draws by grabbing it into an image and sorting the pixels by
 * colour. The fixture gives its dialog an unusual face colour, NewStatic places a control on it,
 * and Draw sets the markup and returns the picture. FindInk then reports how many pixels pass a
 * colour test and the rectangle they span, which the position and size checks rely on. The repaint
 * test uses shown windows of its own, and the last test asks the default font for Chinese glyphs.
 */
#include "ui/markup/MarkupStatic.h"

#include "QtPrinters.h"
#include "service/MarkupTexts.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QColor>
#include <QEvent>
#include <QFont>
#include <QGlyphRun>
#include <QImage>
#include <QPalette>
#include <QRawFont>
#include <QTextLayout>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <functional>

namespace morvex {
namespace {

// A dialog face no default palette has, so that a background from anywhere else shows.
const QColor kDialogFace(0xd9, 0xe3, 0xcf);

// About the sizes the boxes have in the main window.
constexpr QSize kPublicIpBox(194, 120);
constexpr QSize kLevelBox(326, 26);

QString Utf8(const std::string& text) {
    return QString::fromStdString(text);
}

QString Utf16(const std::u16string& text) {
    return QString::fromStdU16String(text);
}

// The pixels of an image that a test looks for, and where they are.
struct Ink {
    QRect bounds;
    int count = 0;
};

Ink FindInk(const QImage& image, const std::function<bool(QColor)>& isInk) {
    Ink ink;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (isInk(image.pixelColor(x, y))) {
                // Uniting with a null rectangle gives the other one, so the first hit needs no
                // special case. Hits at (3, 5) and (7, 6) give columns 3 to 7 and rows 5 to 6.
                ink.bounds |= QRect(x, y, 1, 1);
                ++ink.count;
            }
        }
    }
    return ink;
}

bool IsFace(QColor c) {
    return c.rgb() == kDialogFace.rgb();
}
// The address box's border has gray 118 and its fill is lighter still, so in that box only the
// text counts as dark.
bool IsDark(QColor c) {
    return qGray(c.rgb()) < 96;
}
// Judges the brightest channel, not the gray value: the text green (0, 128, 0) has gray 64 and
// counts as dark, but its channel of 128 keeps it from counting as black.
bool IsBlack(QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) < 64;
}
bool IsRed(QColor c) {
    return c.red() > c.green() + 60 && c.red() > c.blue() + 60;
}
// The face itself has green 10 above red and 20 above blue, so the margin of 40 keeps bare
// background from passing as green.
bool IsGreen(QColor c) {
    return c.green() > c.red() + 40 && c.green() > c.blue() + 40;
}
// The face's channels spread over 20, from 207 to 227, so the background does not count as
// neutral.
bool IsNeutral(QColor c) {
    return std::max({c.red(), c.green(), c.blue()}) - std::min({c.red(), c.green(), c.blue()}) < 16;
}

// A markup static on a dialog-like parent, drawn into an image through Qt's own rendering.
class MarkupStaticDrawing : public ::testing::Test {
protected:
    MarkupStaticDrawing() {
        QPalette palette = m_dialog.palette();
        palette.setColor(QPalette::Window, kDialogFace);
        m_dialog.setPalette(palette);
        m_dialog.resize(400, 300);
    }

    // Controls from earlier calls stay at the same place until the dialog goes. They do not show
    // in later pictures, because grab() renders one widget with its children, not its siblings.
    MarkupStatic& NewStatic(QSize size) {
        auto* markupStatic = new MarkupStatic(&m_dialog); // the dialog owns it
        markupStatic->setGeometry(QRect(QPoint(20, 20), size));
        return *markupStatic;
    }

    QImage Draw(const QString& markup, QSize size) {
        MarkupStatic& markupStatic = NewStatic(size);
        markupStatic.setMarkup(markup);
        return markupStatic.grab().toImage();
    }

    QWidget m_dialog;
};

TEST_F(MarkupStaticDrawing, WithoutAValidTextOnlyTheDialogBackgroundShows) {
    struct Case {
        const char* name;
        QString markup;
    };
    const Case cases[] = {
        {"empty", QString()},
        {"the empty level text", Utf16(ServiceLevelMarkup(-1))},
        {"unclosed", QStringLiteral("<Border Background='#ff0000' BorderBrush='Blue' "
                                    "BorderThickness='3'><TextBlock>1.2.3.4</TextBlock>")},
        {"unknown element after content",
         QStringLiteral("<StackPanel><TextBlock>abc</TextBlock><Grid/></StackPanel>")},
        {"bad colour after content",
         QStringLiteral("<StackPanel><TextBlock Foreground='Red'>abc</TextBlock>"
                        "<TextBlock Foreground='Reddish'>def</TextBlock></StackPanel>")},
    };
    const QSize size = kPublicIpBox;
    {
        MarkupStatic& untouched = NewStatic(size);
        const Ink ink = FindInk(untouched.grab().toImage(), [](QColor c) { return !IsFace(c); });
        EXPECT_EQ(ink.count, 0) << "before any text is set";
    }
    for (const Case& c : cases) {
        // Each replaces a drawn address: nothing of that may stay either.
        MarkupStatic& markupStatic = NewStatic(size);
        markupStatic.setMarkup(Utf8(PublicIpMarkup("203.0.113.45")));
        // Proves that an address was there to be cleared; otherwise the checks below could pass on
        // a control that had never shown anything.
        EXPECT_EQ(markupStatic.accessibleName(), QStringLiteral("203.0.113.45"));
        markupStatic.setMarkup(c.markup);
        // A refused text is still handed back by markup(); only the drawing and the accessible
        // name are emptied.
        EXPECT_EQ(markupStatic.markup(), c.markup) << c.name;
        EXPECT_EQ(markupStatic.accessibleName(), QString()) << c.name << ": nothing is read out";
        const Ink ink = FindInk(markupStatic.grab().toImage(), [](QColor c) { return !IsFace(c); });
        EXPECT_EQ(ink.count, 0) << c.name;
        EXPECT_EQ(markupStatic.size(), size) << c.name;
    }
}

TEST_F(MarkupStaticDrawing, PublicIpBoxHasItsBorderFillAndCentredBoldAddress) {
    const QSize size = kPublicIpBox;
    const QImage image = Draw(Utf8(PublicIpMarkup("203.0.113.45")), size);
    ASSERT_EQ(image.size(), size);

    const QColor border(0x76, 0x76, 0x76);
    const QColor fill(0xe4, 0xec, 0xf7);
    const int right = size.width() - 1;
    const int bottom = size.height() - 1;
    for (const QPoint edge : {QPoint(0, 0), QPoint(right, 0), QPoint(0, bottom),
                              QPoint(right, bottom), QPoint(right / 2, 0), QPoint(0, bottom / 2),
                              QPoint(right, bottom / 2), QPoint(right / 2, bottom)}) {
        EXPECT_EQ(image.pixelColor(edge), border) << edge.x() << "," << edge.y();
    }
    // The fill already begins one pixel in from the corners, which fixes the border at exactly one
    // pixel.
    for (const QPoint inside :
         {QPoint(1, 1), QPoint(right - 1, bottom - 1), QPoint(3, bottom / 2)}) {
        EXPECT_EQ(image.pixelColor(inside), fill) << inside.x() << "," << inside.y();
    }
    EXPECT_EQ(FindInk(image, IsFace).count, 0) << "the box covers the whole control";

    const Ink text = FindInk(image, IsDark);
    ASSERT_GT(text.count, 100);
    // Inside the border and its padding, and centred both ways.
    EXPECT_GE(text.bounds.left(), 5);
    // Border 1 and padding 4 take five pixels a side: columns 0 to 4 at the left and 189 to 193 at
    // the right, which leaves 188 as the last column for text.
    EXPECT_LE(text.bounds.right(), right - 5);
    EXPECT_NEAR(text.bounds.center().x(), size.width() / 2, 4);
    EXPECT_NEAR(text.bounds.center().y(), size.height() / 2, 4);
    EXPECT_GT(text.bounds.width(), 80) << "twelve characters at 20 pixels";
}

TEST_F(MarkupStaticDrawing, LevelAndExpiryTextsShowTheirColourAtTheLeft) {
    struct Case {
        const char* name;
        QString markup;
        std::function<bool(QColor)> isInColour;
    };
    // The full text gray is 128, near the middle of the range. The face's gray is about 220, so
    // faint edge pixels blended with it fall outside and only strokes near full colour count.
    const auto isGray = [](QColor c) {
        return IsNeutral(c) && !IsFace(c) && qGray(c.rgb()) >= 110 && qGray(c.rgb()) <= 150;
    };
    const Case cases[] = {
        {"level 0", Utf16(ServiceLevelMarkup(0)), isGray},
        {"level 2", Utf16(ServiceLevelMarkup(2)), IsGreen},
        {"running", Utf16(ExpiryRunningMarkup(u"2030-01-15")), IsGreen},
        {"ended", Utf16(ExpiryEndedMarkup()), IsRed},
    };
    for (const Case& c : cases) {
        const QImage image = Draw(c.markup, kLevelBox);
        const Ink ink = FindInk(image, [](QColor color) { return !IsFace(color); });
        ASSERT_GT(ink.count, 0) << c.name;
        EXPECT_LE(ink.bounds.left(), 3) << c.name;
        EXPECT_LE(ink.bounds.top(), 6) << c.name;
        EXPECT_GT(ink.bounds.width(), 60) << c.name << ": seven or more characters";
        EXPECT_GT(FindInk(image, c.isInColour).count, 20) << c.name;
        // Nothing in another colour, and never black: the run's colour is the text's colour.
        EXPECT_EQ(FindInk(image, IsBlack).count, 0) << c.name;
        // Only clear reds and greens are looked for, since smoothed edges blend the text with the
        // face and give in-between colours that would otherwise fail the check.
        const auto otherColour = [&](QColor color) {
            return !IsFace(color) && (IsRed(color) || IsGreen(color)) && !c.isInColour(color);
        };
        EXPECT_EQ(FindInk(image, otherColour).count, 0) << c.name;
    }
}

TEST_F(MarkupStaticDrawing, SizeAndWeightComeFromTheMarkupElseFromTheWidgetFont) {
    // In each call that gives a size in the markup, the widget's size is a different one, so a
    // size taken from the wrong place shows in the ink's height.
    const auto drawn = [&](const QString& attributes, int widgetPixelSize) {
        MarkupStatic& markupStatic = NewStatic(QSize(300, 80));
        QFont font = markupStatic.font();
        font.setPixelSize(widgetPixelSize);
        markupStatic.setFont(font);
        markupStatic.setMarkup(
            QStringLiteral("<TextBlock %1>203.0.113.45</TextBlock>").arg(attributes));
        return FindInk(markupStatic.grab().toImage(), IsDark);
    };
    const Ink normal = drawn(QStringLiteral("FontSize='20' FontWeight='Normal'"), 10);
    const Ink bold = drawn(QStringLiteral("FontSize='20' FontWeight='Bold'"), 10);
    const Ink large = drawn(QStringLiteral("FontSize='40'"), 10);
    const Ink widgetSmall = drawn(QString(), 10);
    const Ink widgetLarge = drawn(QString(), 30);

    EXPECT_GT(bold.count, normal.count * 5 / 4) << "bold strokes are heavier";
    // The limits leave room for rounding to whole pixels: going from 20 to 40 should double the
    // height and 1.5 times is asked, from 10 to 30 should triple it and twice is asked.
    EXPECT_GT(large.bounds.height(), normal.bounds.height() * 3 / 2);
    EXPECT_GT(widgetLarge.bounds.height(), widgetSmall.bounds.height() * 2);
    EXPECT_EQ(drawn(QStringLiteral("FontSize='20'"), 30).bounds.height(), normal.bounds.height())
        << "a size in the markup wins over the widget's";
}

TEST_F(MarkupStaticDrawing, WrappingKeepsTextInsideTheWidth) {
    const QString words = QStringLiteral("alpha beta gamma delta epsilon zeta eta theta");
    const QSize size(120, 200);
    const Ink wrapped =
        FindInk(Draw(QStringLiteral("<TextBlock FontSize='16' TextWrapping='Wrap'>%1</TextBlock>")
                         .arg(words),
                     size),
                IsDark);
    const Ink oneLine = FindInk(
        Draw(QStringLiteral("<TextBlock FontSize='16'>%1</TextBlock>").arg(words), size), IsDark);

    EXPECT_GT(wrapped.bounds.height(), 3 * 16) << "four lines or more";
    EXPECT_LT(wrapped.bounds.right(), size.width() - 1);
    // Less than 24 pixels leaves no room for two lines of 16. The single line is longer than the
    // control, so its ink reaches the last column, 119, which wrapped text must stay clear of.
    EXPECT_LT(oneLine.bounds.height(), 24);
    EXPECT_EQ(oneLine.bounds.right(), size.width() - 1) << "cut at the widget's edge";
}

// Counts the paints a widget receives.
class PaintCounter final : public QObject {
public:
    explicit PaintCounter(QWidget& widget) { widget.installEventFilter(this); }
    int paints = 0;

protected:
    // Returning false lets the event go on to the widget, so counting does not stop the painting
    // it counts.
    bool eventFilter(QObject* /*watched*/, QEvent* event) override {
        if (event->type() == QEvent::Paint) {
            ++paints;
        }
        return false;
    }
};

TEST_F(MarkupStaticDrawing, OnlyAChangedTextIsParsedAndRepainted) {
    const QString address = Utf8(PublicIpMarkup("203.0.113.45"));
    struct Case {
        const char* name;
        QString next;
        bool repainted;
        QString readOut;
    };
    // Building a QString from data and size copies the characters, so that row fails if equality
    // is judged by shared storage instead of content. The malformed row lacks just the last
    // character of the address markup.
    const Case cases[] = {
        {"the same text again", address, false, QStringLiteral("203.0.113.45")},
        {"the same text, a copy of its own", QString(address.data(), address.size()), false,
         QStringLiteral("203.0.113.45")},
        {"another address", Utf8(PublicIpMarkup("198.51.100.7")), true,
         QStringLiteral("198.51.100.7")},
        {"malformed", address.left(address.size() - 1), true, QString()},
        {"empty", QString(), true, QString()},
    };
    for (const Case& c : cases) {
        // A window of its own each time, shown and painted before the change.
        QWidget window;
        // This window is no child of the fixture's dialog, so it must be given the palette for
        // IsFace to recognise its background.
        window.setPalette(m_dialog.palette());
        window.resize(m_dialog.size());
        auto* markupStatic = new MarkupStatic(&window);
        markupStatic->setGeometry(QRect(QPoint(20, 20), kPublicIpBox));
        markupStatic->setMarkup(address);
        window.show();
        // Lets the first paint happen before the counter is attached, or it could be counted as a
        // result of the change.
        QApplication::processEvents();
        const PaintCounter counter(*markupStatic);
        markupStatic->setMarkup(c.next);
        QApplication::processEvents();
        // This has to come before the grab below, which makes the widget paint once more. Only
        // whether a paint came is asked, since the number can vary.
        EXPECT_EQ(counter.paints > 0, c.repainted) << c.name;
        EXPECT_EQ(markupStatic->markup(), c.next) << c.name;
        EXPECT_EQ(markupStatic->accessibleName(), c.readOut) << c.name;
        const Ink ink =
            FindInk(markupStatic->grab().toImage(), [](QColor c) { return !IsFace(c); });
        EXPECT_EQ(ink.count > 0, !c.readOut.isEmpty()) << c.name;
    }
}

TEST(CjkFont, TheChineseTextsHaveGlyphs) {
    // Without a CJK font the level and expiry texts would show as empty boxes.
    QTextLayout layout(QStringLiteral("服务级别：免费到期日期：已过期"), QFont());
    // Glyphs can be read only from lines, and a line can be created only between beginLayout and
    // endLayout.
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    // The text may be split into several runs, as Qt can take characters the default font lacks
    // from other fonts. Glyph index 0 is what a font shows for a character it does not have.
    for (const QGlyphRun& run : runs) {
        for (const quint32 glyph : run.glyphIndexes()) {
            EXPECT_NE(glyph, 0U) << run.rawFont().familyName().toStdString();
        }
    }
}

} // namespace
} // namespace morvex
