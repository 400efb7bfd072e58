/*
 * Checks how the model cuts periods, titles them, loads them and finds the last outage, without a
 * widget. setPeriod() and reload() start a load whose result arrives through the event loop, so
 * tests call settle() before they read it, and also before the folder goes away. The number from
 * loading() counts the requests made, while the changed signal counts the results published; the
 * two differ when a newer request overtakes an older one. The period tests use a fixed Tuesday,
 * but the outage test works from the real clock.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerHistoryModel.hpp"

#include "Tavrin_Kelvane/PowerHistory/PowerViewFixture.hpp"
#include "TavrinDesign/Appearances.hpp"

#include <gtest/gtest.h>

namespace powerHistoryModelTest {
namespace {

using namespace powerViewFixture;

const Date now = at("2026-03-10T13:00:00Z");  // a Tuesday, 14:00 in Berlin

// Starts from the model's own period, so that the custom dates it carries stay as they are and
// just the kind and the offset change.
PowerPeriod period(const PowerHistoryModel& model, PowerPeriod::Kind kind, std::int64_t offset) {
    PowerPeriod p = model.period();
    p.kind = kind;
    p.offset = offset;
    return p;
}

TEST(PowerHistoryModel, TitlesThePeriodInTheOwnersCalendar) {
    PowerFolder folder;
    PowerHistoryModel model;
    fix(model, now);
    // No load has run, so there is no data, yet the title is already there: it comes from the
    // period and the calendar alone.
    EXPECT_FALSE(model.summary());
    EXPECT_FALSE(model.today());
    EXPECT_EQ(model.title(), "Сегодня");
    struct Case {
        PowerPeriod period;
        const char* title;
    };
    // The two dates are given in reverse, 10 March before 4 March; the title expected below still
    // puts the earlier one first.
    PowerPeriod custom = period(model, PowerPeriod::Kind::custom, 0);
    custom.customFrom = at("2026-03-10T09:00:00Z");
    custom.customTo = at("2026-03-04T09:00:00Z");
    const Case cases[] = {
        {period(model, PowerPeriod::Kind::day, -1), "Вчера"},
        {period(model, PowerPeriod::Kind::day, -2), "воскресенье, 8 марта"},
        {period(model, PowerPeriod::Kind::week, 0), "9 мар. – 15 мар."},
        {period(model, PowerPeriod::Kind::week, -1), "2 мар. – 8 мар."},
        {period(model, PowerPeriod::Kind::month, -1), "февраль 2026\u202Fг."},
        {custom, "4 мар. 2026\u202Fг. – 10 мар. 2026\u202Fг."},
    };
    for (const Case& c : cases) {
        model.setPeriod(c.period);
        EXPECT_EQ(model.title(), c.title);
    }
    // Lets the loads that setPeriod started come to their end while the folder still exists.
    settle();
}

// A model made without a calendar of its own cuts weeks in the windows' locale: a week
// starts on that locale's first weekday.
TEST(PowerHistoryModel, AWeekStartsOnTheLocalesFirstWeekday) {
    const struct {
        const char* name;
        QLocale locale;
        const char* weekStart;  // the week holding Tuesday 10 March 2026, in Berlin
    } locales[] = {
        {"en_US", TavrinDesignTest::english(), "2026-03-07T23:00:00Z"},  // Sunday
        {"ru_RU", TavrinDesignTest::russian(), "2026-03-08T23:00:00Z"},  // Monday
        {"he_IL", TavrinDesignTest::hebrew(), "2026-03-07T23:00:00Z"},   // Sunday
        {"C", QLocale::c(), "2026-03-07T23:00:00Z"},
    };
    for (const auto& l : locales) {
        SCOPED_TRACE(l.name);
        // Has to stand before the model, which takes its first weekday from the default locale
        // when it is made. Below, just the time zone is pinned, so that the weekday stays the
        // locale's.
        const TavrinDesignTest::DefaultLocale inLocale(l.locale);
        PowerHistoryModel model;
        model.calendar.timeZone = "Europe/Berlin";
        for (const std::int64_t offset : {0, -1}) {
            const PowerPeriod::Interval week = period(model, PowerPeriod::Kind::week, offset).interval(now, model.calendar);
            // Berlin is one hour ahead of UTC here, so a local midnight reads 23:00 on the day
            // before. Stepping by 7 * 86'400 seconds is exact because the clocks do not change in
            // either of these weeks.
            EXPECT_EQ(week.from, plus(at(l.weekStart), offset * 7 * 86'400.0)) << offset;
            EXPECT_EQ(week.to, plus(week.from, 7 * 86'400.0)) << offset;
        }
    }
}

TEST(PowerHistoryModel, OnlyTheLatestRequestIsPublishedAndTheOldSummaryStaysMeanwhile) {
    PowerFolder folder;
    folder.record(at("2026-03-10T08:00:00Z"), 600, 40);
    PowerHistoryModel model;
    fix(model, now);
    int published = 0;
    QObject::connect(&model, &PowerHistoryModel::changed, [&] { ++published; });

    // A new model already stands at today, kind day and offset 0.
    model.setPeriod(period(model, PowerPeriod::Kind::day, 0));  // the same period: no load
    EXPECT_EQ(model.loading(), 0);
    model.reload();
    settle();
    ASSERT_TRUE(model.summary());
    ASSERT_TRUE(model.today());
    EXPECT_EQ(model.summary()->bars.size(), 24u);
    EXPECT_EQ(model.today()->main()->measure, PowerMeasure::mac);
    // The summary and today's figures arrive together, under one signal.
    EXPECT_EQ(published, 1);

    // No events run between these two calls, so the week's request is already outdated when its
    // result could be delivered. Requests 2 and 3 then yield one more signal, which makes two in
    // total.
    model.setPeriod(period(model, PowerPeriod::Kind::week, 0));
    model.setPeriod(period(model, PowerPeriod::Kind::month, 0));
    EXPECT_EQ(model.loading(), 3);
    EXPECT_EQ(model.summary()->bars.size(), 24u) << "the day stays until the new summary arrives";
    settle();
    EXPECT_EQ(published, 2) << "the week's result came too late and was dropped";
    // March has 31 days, one bar for each; today's own summary keeps its 24 hours whatever period
    // is chosen.
    EXPECT_EQ(model.summary()->bars.size(), 31u);
    EXPECT_EQ(model.today()->bars.size(), 24u);
}

TEST(PowerHistoryModel, TheLastOutageOfFiveYears) {
    PowerFolder folder;
    PowerHistoryModel model;
    EXPECT_FALSE(model.lastOutage());
    PowerHistory history(folder.path());
    PowerReading ups;
    ups.kind = PowerReading::Kind::ups;
    ups.name = "Eaton 5E";
    // The model is not given a fixed moment here, so the outage has to lie in the recent past of
    // the real clock.
    const Date t = std::chrono::floor<std::chrono::seconds>(Clock::now() - std::chrono::hours(30));  // as stored
    // On battery at 0 s, back on mains at 3 s, and on battery again at 100 s: the last outage is
    // the one still running when the history is saved.
    for (double s : {0.0, 3.0}) {
        ups.onBattery = s == 0;
        history.record({}, ups, plus(t, s), s);
    }
    ups.onBattery = true;
    history.record({}, ups, plus(t, 100), 100);
    // The model knows nothing of this `history` object and reads what lies in the folder, so the
    // readings must be saved before it is asked.
    history.save(plus(t, 100), 60, true);
    ASSERT_TRUE(model.lastOutage());
    EXPECT_EQ(model.lastOutage()->start, history.outages().back().start);
}

}  // namespace
}  // namespace powerHistoryModelTest
