/*
 * Loads images from the Qt resources by path and checks what the program relies on: size, alpha
 * channel, a corner pixel and the middle pixel. One table drives the loop, and a closer look at
 * the two button images follows, so an image added to the table gets the general checks without
 * new code.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <QSize>

namespace morvex {
namespace {

TEST(MorvexResources, EveryImageLoadsAtItsSize) {
    struct Case {
        const char* path;
        QSize size;
        bool alpha;
    };
    const Case cases[] = {
        {":/morvex/icons/morvex-16.png", {16, 16}, true},
        {":/morvex/icons/morvex-24.png", {24, 24}, true},
        {":/morvex/icons/morvex-32.png", {32, 32}, true},
        {":/morvex/icons/morvex-48.png", {48, 48}, true},
        {":/morvex/icons/morvex-64.png", {64, 64}, true},
        {":/morvex/icons/tray-16.png", {16, 16}, true},
        {":/morvex/icons/tray-22.png", {22, 22}, true},
        {":/morvex/icons/tray-24.png", {24, 24}, true},
        {":/morvex/icons/tray-32.png", {32, 32}, true},
        {":/morvex/images/start.png", {24, 24}, true},
        {":/morvex/images/stop.png", {24, 24}, true},
        {":/morvex/images/logo.png", {300, 80}, false},
    };
    for (const Case& c : cases) {
        const QImage image(QString::fromLatin1(c.path));
        // A null image has no pixels to read, so this ends the whole test, and the images after it
        // in the table go unchecked.
        ASSERT_FALSE(image.isNull()) << c.path;
        EXPECT_EQ(image.size(), c.size) << c.path;
        EXPECT_EQ(image.hasAlphaChannel(), c.alpha) << c.path;
        const QColor corner = image.pixelColor(0, 0);
        const QColor middle = image.pixelColor(c.size.width() / 2, c.size.height() / 2);
        // Icons and buttons stand on a clear background; the logo on white.
        EXPECT_EQ(corner.alpha(), c.alpha ? 0 : 255) << c.path;
        EXPECT_EQ(middle.alpha(), 255) << c.path;
    }
    const QColor play = QImage(QStringLiteral(":/morvex/images/start.png")).pixelColor(12, 12);
    const QColor stop = QImage(QStringLiteral(":/morvex/images/stop.png")).pixelColor(12, 12);
    // The margin makes the hue plain: with red at 100, green must be at least 161.
    EXPECT_GT(play.green(), play.red() + 60) << "a green start";
    EXPECT_GT(stop.red(), stop.green() + 60) << "a red stop";
}

} // namespace
} // namespace morvex
