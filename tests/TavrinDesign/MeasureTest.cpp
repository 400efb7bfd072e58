// The measure: repair of what cannot be shown, the fraction of a number in the range,
// and the texts in English and Russian.

#include "Appearances.hpp"

#include "TavrinDesign/Measure.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace measureTest {
namespace {

using namespace TavrinDesign;
using TavrinDesignTest::english;
using TavrinDesignTest::hebrew;
using TavrinDesignTest::russian;

// Pins down how a TavrinMeasure turns a value, a range and a unit into something that can be
// shown. Making one repairs a value that is not finite and a range without a usable width; the
// fraction then comes from the repaired numbers, and the texts are written in the locale passed to
// each call. The two constants here feed the repair, fraction and equality tests.
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

TEST(Measure, MakingAMeasureRepairsWhatCannotBeShown) {
    struct Case {
        const char* name;
        double value, lower, upper;
        double madeValue, madeLower, madeUpper, fraction;
    };
    // A value that is not finite becomes the lower bound, 20 in those rows, while a finite one is
    // kept even outside the range. If the upper bound is not a number or not above the lower, it
    // becomes lower + 1, so 5 to 5 turns into 5 to 6 and 5.5 lies at 0.5. A lower bound that is
    // not finite becomes upper − 1, or 0 if the upper is not finite either. An infinite upper
    // bound stays.
    const Case cases[] = {
        {"in range", 42, 0, 100, 42, 0, 100, 0.42},
        {"above the range is kept", 150, 0, 100, 150, 0, 100, 1},
        {"below the range is kept", -5, 0, 100, -5, 0, 100, 0},
        {"not a number", nan, 20, 80, 20, 20, 80, 0},
        {"infinite", inf, 20, 80, 20, 20, 80, 0},
        {"minus infinite", -inf, 20, 80, 20, 20, 80, 0},
        {"empty range", 5.5, 5, 5, 5.5, 5, 6, 0.5},
        {"reversed range", 10, 10, 4, 10, 10, 11, 0},
        {"upper not a number", 3, 2, nan, 3, 2, 3, 1},
        {"lower not a number", 50, nan, 100, 50, 99, 100, 0},
        {"lower minus infinite", 99.5, -inf, 100, 99.5, 99, 100, 0.5},
        {"no finite bound", 0.25, nan, inf, 0.25, 0, inf, 0},
        {"upper infinite", 1e6, 0, inf, 1e6, 0, inf, 0},
        {"bounds too far apart to subtract", 0, -1e308, 1e308, 0, -1e308, 1e308, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const TavrinMeasure measure(c.value, {c.lower, c.upper});
        EXPECT_EQ(measure.value(), c.madeValue);
        EXPECT_EQ(measure.range().lower, c.madeLower);
        EXPECT_EQ(measure.range().upper, c.madeUpper);
        // The fraction is held to 0 to 1 even where the value is not: 150 of 100 gives 1. With
        // bounds of ±1e308 the width overflows to infinity, and the fraction is expected to be 0,
        // as with an infinite upper bound.
        EXPECT_NEAR(measure.fraction(), c.fraction, 1e-12);
    }
}

TEST(Measure, TheFractionOfAnyNumberLiesFromZeroToOne) {
    const TavrinMeasure measure(0, {0, 100});
    // Infinity counts as no number and gives 0, whereas the huge but finite 1e300 below is clamped
    // to 1.
    EXPECT_EQ(measure.fraction(inf), 0.0);
    EXPECT_EQ(measure.fraction(-inf), 0.0);
    EXPECT_EQ(measure.fraction(nan), 0.0);
    EXPECT_EQ(measure.fraction(100), 1.0);
    EXPECT_EQ(measure.fraction(1e300), 1.0);
    EXPECT_EQ(measure.fraction(0), 0.0);
    EXPECT_DOUBLE_EQ(measure.fraction(25), 0.25);
}

TEST(Measure, NumbersAreWrittenWithAtMostOneFractionDigit) {
    struct Case {
        double number;
        const char* english;
        const char* russian;
    };
    // Rounding comes before the trailing zero is dropped, so 99.96 becomes 100.0 and then 100, and
    // −0.04 becomes 0 without a minus sign. Russian groups digits with a no-break space and uses a
    // decimal comma.
    const Case cases[] = {
        {42, "42", "42"},
        {42.5, "42.5", "42,5"},
        {3.14159, "3.1", "3,1"},
        {1234.56, "1,234.6", "1\u00a0234,6"},
        {99.96, "100", "100"},
        {-5, "-5", "-5"},
        {-0.04, "0", "0"},
        {0, "0", "0"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TavrinMeasure::numberText(c.number, english()), QString::fromUtf8(c.english)) << c.number;
        EXPECT_EQ(TavrinMeasure::numberText(c.number, russian()), QString::fromUtf8(c.russian)) << c.number;
    }
}

TEST(Measure, TextsCarryTheUnitAfterOneSpace) {
    const TavrinMeasure percent(42, {0, 100}, QStringLiteral("%"));
    EXPECT_EQ(percent.valueText(english()), "42 %");
    // The lower text leaves the unit out; only the value and the upper bound carry it.
    EXPECT_EQ(percent.lowerText(english()), "0");
    EXPECT_EQ(percent.upperText(english()), "100 %");

    const TavrinMeasure bare(42.5, {0, 100});
    EXPECT_EQ(bare.valueText(english()), "42.5");
    // Without a unit there is no trailing space either.
    EXPECT_EQ(bare.upperText(english()), "100");
    EXPECT_EQ(bare.valueText(russian()), "42,5");

    const TavrinMeasure over(150, {0, 100}, QString::fromUtf8("°C"));
    EXPECT_EQ(over.valueText(english()), QString::fromUtf8("150 °C"));
}

TEST(Measure, TheSpokenDescriptionFollowsTheLocale) {
    const TavrinMeasure measure(42, {0, 100}, QStringLiteral("%"));
    EXPECT_EQ(measure.accessibilityText(english()), "42 %, scale 0 to 100 %");
    EXPECT_EQ(measure.accessibilityText(russian()), QString::fromUtf8("42 %, шкала от 0 до 100 %"));
    // Only the two ends are fixed for Hebrew, which leaves the wording between them free to
    // change.
    EXPECT_TRUE(measure.accessibilityText(hebrew()).startsWith("42 %, "));
    EXPECT_TRUE(measure.accessibilityText(hebrew()).endsWith("100 %"));

    const TavrinMeasure fractional(3.14159, {0.5, 7.25});
    // 7.25 is exact in binary and so a true tie; it is expected to go up to 7,3, where rounding to
    // the even digit would give 7,2.
    EXPECT_EQ(fractional.accessibilityText(russian()), QString::fromUtf8("3,1, шкала от 0,5 до 7,3"));
}

TEST(Measure, MeasuresAreEqualByValueRangeAndUnit) {
    EXPECT_EQ(TavrinMeasure(1, {0, 2}), TavrinMeasure(1, {0, 2}));
    // Equality is judged after the repair: the value that is not a number has become the lower
    // bound 0. Kept as it was, it would not even equal itself.
    EXPECT_EQ(TavrinMeasure(nan, {0, 2}), TavrinMeasure(0, {0, 2}));
    EXPECT_EQ(TavrinMeasure(0.0, {0, 2}), TavrinMeasure(-0.0, {0, 2}));
    EXPECT_NE(TavrinMeasure(1, {0, 2}), TavrinMeasure(1, {0, 3}));
    EXPECT_NE(TavrinMeasure(1, {0, 2}), TavrinMeasure(1, {0, 2}, QStringLiteral("%")));
    EXPECT_NE(TavrinMeasure(1, {0, 2}, QStringLiteral("%")), TavrinMeasure(1, {0, 2}, QStringLiteral("°")));
}

}  // namespace

}  // namespace measureTest
