// The desktop's reduced motion and text size taken for the whole application: value
// motions cross-fade instead of gliding unless one is told otherwise, and the
// application font grows by the text scale the screens do not already show.

#include "TavrinDesign/DesktopLook.hpp"
#include "TavrinDesign/Reading.hpp"
#include "TavrinDesign/TextStyle.hpp"
#include "TavrinDesign/ValueMotion.hpp"

#include <QApplication>
#include <QFont>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace TavrinDesign {
namespace desktopLookTest {
namespace {

// Gives back the application font and the motion setting the test found.
struct KeptLook {
    QFont font = QApplication::font();
    bool reduce = desktopReducesMotion();
    ~KeptLook() {
        QApplication::setFont(font);
        setDesktopReducesMotion(reduce);
    }
};

}  // namespace

TEST(DesktopLook, TheTextScaleIsAppliedWhereTheScreensDoNotShowItAlready) {
    struct Case {
        double desktop, ratio;
        bool x11;
        double applied;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    for (const Case& c : std::initializer_list<Case>{
             {1.25, 1.0, true, 1.25},   // X11 without the desktop's font resolution
             {1.25, 1.25, true, 1.0},   // the X resources already scale every window
             {1.25, 2.5, true, 1.0},    // and twice as much on a doubled screen
             {1.25, 2.0, true, 1.25},   // a doubled screen alone
             {1.25, 1.25, false, 1.25}, // Wayland's scaling says nothing of text
             {1.0, 1.0, true, 1.0},
             {0.0, 1.0, false, 1.0},
             {nan, 1.0, false, 1.0},
         }) {
        EXPECT_EQ(textScaleToApply(c.desktop, c.ratio, c.x11), c.applied) << c.desktop << " at " << c.ratio << " " << c.x11;
    }
}

TEST(DesktopLook, TextsGrowByTheScaleAndMotionsFollowTheDesktop) {
    KeptLook kept;
    QFont base = QApplication::font();
    base.setPointSizeF(10);
    QApplication::setFont(base);
    const double standard = TavrinReading(std::nullopt, "42", QStringLiteral("%"), TavrinTokens::Reading::m).metrics().numberPoints;
    QWidget early;
    TavrinValueMotion made(early);
    TavrinValueMotion gliding(early);
    gliding.setReduceMotion(false);

    followDesktop(*qApp, {true, 1.25});
    const TavrinReading after(std::nullopt, "42", QStringLiteral("%"), TavrinTokens::Reading::m);
    EXPECT_DOUBLE_EQ(after.metrics().numberPoints, standard * 1.25);
    EXPECT_DOUBLE_EQ(scaledPoints(TextStyle::footnote, after.font()), 12.5);
    EXPECT_TRUE(made.reduceMotion()) << "a motion made earlier follows at its next change";
    EXPECT_TRUE(TavrinValueMotion(early).reduceMotion());
    EXPECT_FALSE(gliding.reduceMotion());

    // A change of fraction replaces the picture at once instead of moving it.
    made.setFraction(0.2);
    made.setFraction(0.9);
    EXPECT_EQ(made.frame().incoming.fraction, 0.9);
    ASSERT_TRUE(made.frame().outgoing);
    EXPECT_EQ(made.frame().outgoing->fraction, 0.2);

    followDesktop(*qApp, {false, 1.0});
    EXPECT_FALSE(made.reduceMotion());
    EXPECT_DOUBLE_EQ(QApplication::font().pointSizeF(), 12.5) << "a scale of 1 leaves the font as it is";
}

TEST(DesktopLook, AFontInPixelsGrowsToo) {
    QFont pixels;
    pixels.setPixelSize(16);
    EXPECT_EQ(scaledFont(pixels, 1.25).pixelSize(), 20);
    QFont points;
    points.setPointSizeF(9);
    EXPECT_DOUBLE_EQ(scaledFont(points, 1.5).pointSizeF(), 13.5);
}

}  // namespace desktopLookTest
}  // namespace TavrinDesign
