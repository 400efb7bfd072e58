// The big reading: its sizes under the text scale, its accessibility element, and
// where caption and figures stand in either writing direction.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/Reading.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace TavrinDesign;
using TavrinTokens::Reading;
using namespace TavrinDesignTest;

// Checks the size arithmetic on its own first, then a reading widget built on it, and last the
// pixels that widget paints. The pixel tests set the light palette, because they tell ink from
// ground by a low red channel. Positions and heights are compared with the widget's own size hint
// or with another render, so they hold for whatever font is in use. A reading can be rendered
// several times in one test, as each render shows the window off screen and hides it again.
TEST(ReadingMetrics, TheUnitIsAThirdOfTheNumberButNeverBelowTwelve) {
    struct Case {
        Reading size;
        double scale;
        double number;
        double unit;
    };
    // At scale 1 the size m has a number of 30, whose third is 10, so the unit is held at 12. For
    // s at scale 2 the number is 40 and its third, about 13.3, is above the floor and is used as
    // it is.
    const Case cases[] = {
        {Reading::m, 1.0, 30, 12},   {Reading::xl, 1.0, 64, 64.0 / 3}, {Reading::l, 1.0, 44, 44.0 / 3},
        {Reading::s, 1.0, 20, 12},   {Reading::s, 2.0, 40, 40.0 / 3}, {Reading::xl, 2.5, 160, 160.0 / 3},
        {Reading::m, 0.8, 24, 12},
    };
    for (const auto& c : cases) {
        const ReadingMetrics metrics = readingMetrics(c.size, c.scale);
        EXPECT_DOUBLE_EQ(metrics.numberPoints, c.number);
        EXPECT_DOUBLE_EQ(metrics.unitPoints, c.unit);
    }
}

// The first argument is the width the number wants, the second the width it gets. 80 of 100 gives
// 0.8, while 10 of 100 would give 0.1 and is held at 0.6. More room than needed never enlarges the
// number, and no room at all still gives 0.6.
TEST(ReadingMetrics, ANumberShrinksToSixtyPercentAtMost) {
    EXPECT_EQ(numberShrink(100, 200), 1.0);
    EXPECT_EQ(numberShrink(100, 100), 1.0);
    EXPECT_DOUBLE_EQ(numberShrink(100, 80), 0.8);
    EXPECT_DOUBLE_EQ(numberShrink(100, 60), 0.6);
    EXPECT_DOUBLE_EQ(numberShrink(100, 10), 0.6);
    EXPECT_DOUBLE_EQ(numberShrink(100, 0), 0.6);
}

// A font of 10 points stands for scale 1, so 20 points double the number from 30 to 60. The unit
// goes from its floor of 12 to 20, a third of 60. The size hint has to follow the font as well, or
// a layout would keep the old height.
TEST(Reading, TheSizesFollowTheWidgetsFont) {
    TavrinReading reading(std::nullopt, "42", QStringLiteral("%"), Reading::m);
    QFont font = reading.font();
    font.setPointSizeF(10);
    reading.setFont(font);
    EXPECT_DOUBLE_EQ(reading.metrics().numberPoints, 30);
    EXPECT_DOUBLE_EQ(reading.metrics().unitPoints, 12);
    const int height = reading.sizeHint().height();
    font.setPointSizeF(20);
    reading.setFont(font);
    EXPECT_DOUBLE_EQ(reading.metrics().numberPoints, 60);
    EXPECT_DOUBLE_EQ(reading.metrics().unitPoints, 20);
    EXPECT_GT(reading.sizeHint().height(), height);
}

// Without a unit the value is "42" with no trailing space, and without a label the name is empty
// rather than made up from the figures. The child count of 0 keeps caption, number and unit from
// being read as separate elements.
TEST(Reading, AssistiveTechnologiesReadOneElement) {
    struct Case {
        std::optional<QString> label;
        std::optional<QString> unit;
        const char* name;
        const char* value;
    };
    const Case cases[] = {
        {QStringLiteral("CPU"), QStringLiteral("%"), "CPU", "42 %"},
        {std::nullopt, QStringLiteral("%"), "", "42 %"},
        {QStringLiteral("Load"), std::nullopt, "Load", "42"},
    };
    for (const auto& c : cases) {
        auto reading = std::make_unique<TavrinReading>(c.label, "42", c.unit, Reading::l);
        // Qt keeps ownership of the interface, so the test must not delete it, and it is used only
        // while the reading lives.
        QAccessibleInterface* element = QAccessible::queryAccessibleInterface(reading.get());
        ASSERT_NE(element, nullptr);
        EXPECT_EQ(element->text(QAccessible::Name), c.name);
        EXPECT_EQ(element->text(QAccessible::Value), c.value);
        EXPECT_EQ(element->childCount(), 0);
        EXPECT_EQ(reading->accessibleName().isEmpty(), !c.label.has_value());
    }
}

// Strict enough to accept the number but not the fainter unit, which the looser limit of 200 in
// the next test takes in as well.
bool darkInk(QColor c) { return c.red() < 60; }

TEST(Reading, InARightToLeftWindowTheBlockStandsAtTheRightAndTheNumberLeftOfItsUnit) {
    for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
        TavrinReading reading(QStringLiteral("CPU"), "8", QStringLiteral("WWWW"), Reading::m);
        reading.setPalette(lightPalette());
        reading.setAutoFillBackground(true);
        reading.setLayoutDirection(direction);
        const QSize hint = reading.sizeHint();
        // Three times the hinted width leaves free space, so that a block at the left edge and one
        // at the right edge fall in different halves of the picture.
        const QImage image = render(reading, {hint.width() * 3, hint.height()});
        const int captionBottom = hint.height() / 4;
        const InkSpan caption = inkSpan(image, 0, captionBottom, [](QColor c) { return c.red() < 200; });
        // Starting 4 rows below the caption's quarter of the height keeps the caption's ink out of
        // the figures' span.
        const InkSpan number = inkSpan(image, captionBottom + 4, image.height(), darkInk);
        const InkSpan row = inkSpan(image, captionBottom + 4, image.height(), [](QColor c) { return c.red() < 200; });
        ASSERT_FALSE(caption.empty());
        ASSERT_FALSE(number.empty());
        if (direction == Qt::LeftToRight) {
            EXPECT_LT(caption.right, image.width() / 2);
            EXPECT_LT(row.right, image.width() / 2);
        } else {
            EXPECT_GT(caption.left, image.width() / 2);
            EXPECT_GT(row.left, image.width() / 2);
        }
        // The dark number is the row's left part, the fainter unit its right part.
        EXPECT_LE(number.left, row.left + 3);
        EXPECT_LT(number.right, row.right - 10);
    }
}

// Counts from the first to the last row with dark ink, both included: ink in rows 5 to 14 gives
// 10. Gaps between them count too, and a picture without dark ink gives 0.
int inkHeight(const QImage& image) {
    int top = -1;
    int bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (!darkInk(image.pixelColor(x, y))) continue;
            if (top < 0) top = y;
            bottom = y;
        }
    }
    return top < 0 ? 0 : bottom - top + 1;
}

TEST(Reading, ANumberTooWideShrinksToSixtyPercentAndIsThenCut) {
    TavrinReading reading(std::nullopt, "123456789", std::nullopt, Reading::xl);
    reading.setPalette(lightPalette());
    reading.setAutoFillBackground(true);
    const QSize hint = reading.sizeHint();
    const double full = inkHeight(render(reading, hint));
    // Rules out a blank picture and makes the steps measurable: above 30 rows, a fifth of the
    // height is more than 6, twice the tolerance of 3 used below.
    ASSERT_GT(full, 30);
    EXPECT_NEAR(inkHeight(render(reading, {hint.width() * 8 / 10, hint.height()})), full * 0.8, 3);
    // A third of the width would need a factor of about 0.33, so the shrinking stops at 0.6 and
    // the rest of the number has to be cut. The ink must still reach past 60 percent of the narrow
    // picture.
    const QImage cut = render(reading, {hint.width() / 3, hint.height()});
    EXPECT_NEAR(inkHeight(cut), full * 0.6, 3);
    const InkSpan ink = inkSpan(cut, 0, cut.height(), darkInk);
    EXPECT_GT(ink.right, cut.width() * 6 / 10);
}

}  // namespace
