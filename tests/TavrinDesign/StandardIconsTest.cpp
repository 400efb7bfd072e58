// The toolbar's extension symbols the control style reads itself are the very images
// Qt's style shows, in both writing directions; other symbols come from Qt untouched.

#include "TavrinDesign/ControlStyle.hpp"

#include <QIcon>
#include <QImage>
#include <QProxyStyle>
#include <QStyleFactory>
#include <QStyleOption>

#include <gtest/gtest.h>

#include <memory>

namespace standardIconsTest {
namespace {

// Compares the icons of the control style with those of a Fusion style made for the test, pixel by
// pixel. Both go through the same conversion to a 16 by 16 request and one pixel format, so that a
// difference can only come from the image itself.
QImage shown(const QIcon& icon) { return icon.pixmap(16, 16).toImage().convertToFormat(QImage::Format_ARGB32); }

TEST(ControlStyle, ToolbarExtensionSymbolsAreQtsOwnImages) {
    const TavrinDesign::ControlStyle style;
    // The factory hands the new style to its caller, so the pointer has to own it.
    const std::unique_ptr<QStyle> fusion(QStyleFactory::create(QStringLiteral("Fusion")));
    QStyleOption leftToRight, rightToLeft;
    leftToRight.direction = Qt::LeftToRight;
    rightToLeft.direction = Qt::RightToLeft;
    const struct {
        QStyle::StandardPixmap which;
        const QStyleOption* option;
    } cases[] = {
        {QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight},
        {QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft},
        {QStyle::SP_ToolBarVerticalExtensionButton, &leftToRight},
        {QStyle::SP_ArrowForward, &leftToRight},
    };
    for (const auto& c : cases) {
        // The direction is 0 or 1 here, so the last digit of the trace names it and the digits
        // before it name the symbol.
        SCOPED_TRACE(static_cast<int>(c.which) * 10 + static_cast<int>(c.option->direction));
        const QImage ours = shown(style.standardIcon(c.which, c.option));
        // Two null images compare equal, so without this check a symbol missing from both styles
        // would pass.
        ASSERT_FALSE(ours.isNull());
        EXPECT_EQ(ours, shown(fusion->standardIcon(c.which, c.option)));
    }
    // Guards against a style that ignores the direction.
    EXPECT_NE(shown(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &leftToRight)),
              shown(style.standardIcon(QStyle::SP_ToolBarHorizontalExtensionButton, &rightToLeft)));
}

}  // namespace
}  // namespace standardIconsTest
