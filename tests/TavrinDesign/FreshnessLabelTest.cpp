// The freshness note: the stale boundary, the items of a fresh and a stale note in
// English and Russian, and the row painted from the leading edge.

#include "Appearances.hpp"
#include "Renders.hpp"

#include "TavrinDesign/FreshnessLabel.hpp"
#include "TavrinDesign/StatusColors.hpp"

#include <QAccessible>

#include <gtest/gtest.h>

#include <limits>

namespace {

using namespace TavrinDesign;
using namespace TavrinDesignTest;
using Kind = FreshnessItem::Kind;

// Ages are counted from this fixed moment, so those results do not depend on when the test runs.
// Its 30 seconds also show that the displayed time drops them: 14:05.
const QDateTime taken(QDate(2026, 12, 16), QTime(14, 5, 30));

TEST(Freshness, DataAreStaleOnlyWhenOlderThanAllowed) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        const char* name;
        qint64 ageSeconds;
        double staleAfter;
        bool stale;
    };
    // The limit itself is still fresh: 120 seconds against 120 passes and 121 does not. Data taken
    // after now have a negative age and stay fresh, as do data of any age when the limit is
    // infinite or not a number.
    const Case cases[] = {
        {"age equal to the limit", 120, 120, false},
        {"one second more", 121, 120, true},
        {"taken after now", -30, 120, false},
        {"no allowance, one second old", 1, 0, true},
        {"no allowance, taken now", 0, 0, false},
        {"three hours, three hours allowed", 3 * 3600, 10800, false},
        {"three hours, two minutes allowed", 3 * 3600, 120, true},
        {"limit not a number", 1'000'000, nan, false},
        {"limit infinite", 1'000'000, std::numeric_limits<double>::infinity(), false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isStale(taken, taken.addSecs(c.ageSeconds), c.staleAfter), c.stale) << c.name;
    }
    // A fraction of a second over the limit already counts.
    EXPECT_TRUE(isStale(taken, taken.addMSecs(120'001), 120));
}

TEST(Freshness, AFreshNoteShowsTheTimeAndTheSource) {
    // Ten seconds against an allowance of 60 is fresh, so neither the warning sign nor the closing
    // words appear.
    const auto items = freshnessItems(taken, "sampler", 60, taken.addSecs(10), russian());
    const std::vector<FreshnessItem> expected{
        {Kind::text, QString::fromUtf8("Обновлено в 14:05")}, {Kind::separator, QString::fromUtf8("·")},
        {Kind::text, "sampler"}};
    EXPECT_EQ(items, expected);
}

TEST(Freshness, AStaleNoteBeginsWithTheWarningAndEndsOutOfDate) {
    // The British locale matters for the expected text: it writes the time on a 24-hour clock.
    const auto items = freshnessItems(taken, "sampler", 60, taken.addDays(3), QLocale(QLocale::English, QLocale::UnitedKingdom));
    const std::vector<FreshnessItem> expected{
        {Kind::warningSymbol, {}},
        {Kind::text, "Updated 14:05"},
        {Kind::separator, QString::fromUtf8("·")},
        {Kind::text, "sampler"},
        {Kind::separator, QString::fromUtf8("·")},
        {Kind::emphasis, "out of date"}};
    EXPECT_EQ(items, expected);
    // The spoken text leaves out the sign and the dots and joins the rest with commas; staleness
    // is still heard through the last words.
    EXPECT_EQ(freshnessSpokenText(items), "Updated 14:05, sampler, out of date");
}

TEST(Freshness, AnEmptySourceStillLeavesTheSeparator) {
    const auto items = freshnessItems(taken, "", 60, taken, russian());
    // Stops the test before the indexing below could run past the end.
    ASSERT_EQ(items.size(), 3U);
    EXPECT_EQ(items[1].kind, Kind::separator);
    EXPECT_EQ(items[2].text, "");
}

TEST(Freshness, DataTakenDaysAgoShowOnlyTheTimeOfDay) {
    const QDateTime longAgo = taken.addDays(-9);
    // Nine days on, no date is added, and the three locales agree on the same digits.
    EXPECT_EQ(freshnessTimeText(longAgo, russian()), "14:05");
    EXPECT_EQ(freshnessTimeText(longAgo, hebrew()), "14:05");
    EXPECT_EQ(freshnessTimeText(longAgo, QLocale::c()), "14:05");
}

TEST(FreshnessLabel, AFixedMomentIsWorkedOutOnceAndTheClockEveryMinute) {
    // The fourth argument fixes the present moment, one second over the allowance, so the note has
    // no reason to refresh.
    const TavrinFreshness fixed(taken, "sampler", 120, taken.addSecs(121));
    EXPECT_FALSE(fixed.refreshesItself());
    EXPECT_EQ(fixed.now(), taken.addSecs(121));
    EXPECT_TRUE(fixed.isStale());

    // Without a fixed moment the real clock decides. An age of 300 against 120 leaves a wide
    // margin, so a slow run cannot change the answer.
    const TavrinFreshness live(QDateTime::currentDateTime().addSecs(-300), "sampler", 120);
    EXPECT_TRUE(live.refreshesItself());
    EXPECT_EQ(TavrinFreshness::refreshIntervalMs, 60'000);
    EXPECT_TRUE(live.isStale());
    EXPECT_FALSE(TavrinFreshness(QDateTime::currentDateTime(), "sampler", 120).isStale());
}

TEST(FreshnessLabel, NewDataWorkTheNoteOutAgain) {
    TavrinFreshness label(taken, "sampler", 120, taken.addSecs(121));
    ASSERT_TRUE(label.isStale());
    // Kept before the update, so that the two names can be compared afterwards.
    const QString staleName = label.accessibleName();
    // Now 61 seconds old against an allowance of 120: the source and the allowance given at
    // construction still hold.
    label.setUpdated(taken.addSecs(60), taken.addSecs(121));
    EXPECT_FALSE(label.isStale());
    EXPECT_NE(label.accessibleName(), staleName) << "the words follow the new data";
    EXPECT_FALSE(label.refreshesItself());
    // Leaving out the second argument drops the earlier fixed moment; passing one again, as below,
    // stops the refreshing.
    label.setUpdated(QDateTime::currentDateTime());
    EXPECT_TRUE(label.refreshesItself()) << "without a fixed moment it follows the clock";
    EXPECT_FALSE(label.isStale());
    label.setUpdated(taken, taken.addSecs(500));
    EXPECT_FALSE(label.refreshesItself());
    EXPECT_TRUE(label.isStale());
}

TEST(FreshnessLabel, AssistiveTechnologiesReadTheWholeRowAsOneElement) {
    TavrinFreshness label(taken, "sampler", 60, taken.addSecs(600));
    // The locale is set after construction, so the name must be worked out again to come out in
    // Russian.
    label.setLocale(russian());
    QAccessibleInterface* element = QAccessible::queryAccessibleInterface(&label);
    ASSERT_NE(element, nullptr);
    EXPECT_EQ(element->text(QAccessible::Name), QString::fromUtf8("Обновлено в 14:05, sampler, устарело"));
    EXPECT_EQ(element->childCount(), 0);
}

TEST(FreshnessLabel, TheWarningSignStandsAtTheLeadingEdgeInOrange) {
    for (const QPalette& palette : {lightPalette(), darkPalette()}) {
        for (const Qt::LayoutDirection direction : {Qt::LeftToRight, Qt::RightToLeft}) {
            TavrinFreshness label(taken, "sampler", 60, taken.addSecs(600));
            label.setPalette(palette);
            // Paints the background from the palette just set, so the sign is drawn on the light
            // or dark ground being tested.
            label.setAutoFillBackground(true);
            label.setLayoutDirection(direction);
            const QSize hint = label.sizeHint();
            // The 80 extra points leave spare room in the row, so a sign at the wrong edge would
            // be far from where it is looked for.
            const QImage image = render(label, {hint.width() + 80, hint.height()});
            const QColor orange = StatusColors::orange.resolved(palette);
            // Searches the full height for the sign's orange. Orange ink further along the row
            // would stretch the span and fail the checks below.
            const InkSpan sign = inkSpan(image, 0, image.height(), [&](QColor c) { return sameColour(c, orange); });
            ASSERT_FALSE(sign.empty());
            if (direction == Qt::LeftToRight) {
                // The row's height serves as the bound for the sign's place: its far side must lie
                // within that distance of the leading edge, which is the right one in right to
                // left.
                EXPECT_LT(sign.right, hint.height());
            } else {
                EXPECT_GT(sign.left, image.width() - hint.height());
            }
        }
    }
}

}  // namespace
