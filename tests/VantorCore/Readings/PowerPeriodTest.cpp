/*
 * Checks which stretch of time a power period covers at a given moment in a given calendar, and
 * how an amount of energy is written in a locale. Expected times are ISO texts with explicit
 * offsets, compared as absolute instants. The shared calendar is Berlin's, whose clock changes
 * yield days of 23 and 25 hours.
 */
#include "VantorCore/Json/IsoDate.hpp"
#include "VantorCore/Readings/PowerFigures.hpp"
#include "VantorCore/Readings/PowerPeriod.hpp"

#include <gtest/gtest.h>

#include <chrono>

namespace powerPeriodTest {
namespace {

// Dereferences the parse result unchecked, so the text has to be a valid date.
Date iso(const char* text) { return *IsoDate::parse(text); }
double hoursOf(const PowerPeriod::Interval& i) { return std::chrono::duration<double>(i.to - i.from).count() / 3600; }

const PowerPeriod::Calendar berlin{"Europe/Berlin", "de_DE"};

TEST(PowerPeriod, DaysWeeksAndMonthsOfTheCalendar) {
    struct Case {
        const char* what;
        PowerPeriod::Kind kind;
        std::int64_t offset;
        const char* now;
        const char* from;
        const char* to;
        double step;
    } cases[] = {
        {"today", PowerPeriod::Kind::day, 0, "2026-06-10T08:00:00Z", "2026-06-10T00:00:00+02:00", "2026-06-11T00:00:00+02:00", 3600},
        {"a 23-hour day", PowerPeriod::Kind::day, 0, "2026-03-29T10:00:00Z", "2026-03-29T00:00:00+01:00", "2026-03-30T00:00:00+02:00", 3600},
        {"a 25-hour day", PowerPeriod::Kind::day, -1, "2026-10-26T10:00:00Z", "2026-10-25T00:00:00+02:00", "2026-10-26T00:00:00+01:00", 3600},
        {"last week from Monday", PowerPeriod::Kind::week, -1, "2026-06-10T08:00:00Z", "2026-06-01T00:00:00+02:00", "2026-06-08T00:00:00+02:00", 86400},
        {"31 March back a month", PowerPeriod::Kind::month, -1, "2026-03-31T10:00:00Z", "2026-02-01T00:00:00+01:00", "2026-03-01T00:00:00+01:00", 86400},
    };
    // Offsets count whole calendar units back from the one holding now. 10 June 2026 is a
    // Wednesday in the week from Monday the 8th, so -1 gives 1 to 8 June. One month back from 31
    // March must give February; keeping the day number would spill into March. The end is the next
    // local midnight and not start plus 24 hours: 29 March runs from +01:00 to +02:00, 23 hours.
    for (const Case& c : cases) {
        PowerPeriod p{c.kind, c.offset, {}, {}};
        const PowerPeriod::Interval i = p.interval(iso(c.now), berlin);
        EXPECT_EQ(i.from, iso(c.from)) << c.what;
        EXPECT_EQ(i.to, iso(c.to)) << c.what;
        EXPECT_EQ(i.step, c.step) << c.what;
    }
    PowerPeriod shortDay{PowerPeriod::Kind::day, 0, {}, {}};
    EXPECT_EQ(hoursOf(shortDay.interval(iso("2026-03-29T10:00:00Z"), berlin)), 23);
    // An unknown zone stands for this machine's own; the interval is still a whole day.
    EXPECT_GE(hoursOf(shortDay.interval(iso("2026-06-10T08:00:00Z"), {"Nowhere/City", "en_US"})), 23);
    // A week starts on the locale's first weekday: Sunday in the United States.
    PowerPeriod week{PowerPeriod::Kind::week, 0, {}, {}};
    EXPECT_EQ(week.interval(iso("2026-06-10T08:00:00Z"), {"Europe/Berlin", "en_US"}).from, iso("2026-06-07T00:00:00+02:00"));
}

TEST(PowerPeriod, CustomRangesWholeDaysEitherOrder) {
    const Date a = iso("2026-06-10T15:00:00Z"), b = iso("2026-06-12T09:00:00Z");
    PowerPeriod forward{PowerPeriod::Kind::custom, 5, a, b}, backward{PowerPeriod::Kind::custom, 0, b, a};
    // A custom range ignores the offset, here 5, puts its ends in order and widens them to whole
    // local days. The later end, on 12 June, is included, so the interval stops at midnight of the
    // 13th.
    const PowerPeriod::Interval i = forward.interval(a, berlin);
    EXPECT_EQ(i, backward.interval(a, berlin));
    EXPECT_EQ(i.from, iso("2026-06-10T00:00:00+02:00"));
    EXPECT_EQ(i.to, iso("2026-06-13T00:00:00+02:00"));
    EXPECT_EQ(i.step, 86400);
    PowerPeriod oneDay{PowerPeriod::Kind::custom, 0, a, a};
    EXPECT_EQ(oneDay.interval(a, berlin).step, 3600);
    PowerPeriod twoDays{PowerPeriod::Kind::custom, 0, a, a + std::chrono::hours(24)};
    EXPECT_EQ(hoursOf(twoDays.interval(a, berlin)), 48);
    // Two days still have hourly steps; the three days above have daily ones.
    EXPECT_EQ(twoDays.interval(a, berlin).step, 3600);

    // Only a period that lies in the past can step forward: a custom range cannot, nor can a day
    // at offset 0.
    EXPECT_FALSE(forward.canStepForward());
    EXPECT_FALSE((PowerPeriod{PowerPeriod::Kind::day, 0, {}, {}}.canStepForward()));
    EXPECT_TRUE((PowerPeriod{PowerPeriod::Kind::month, -2, {}, {}}.canStepForward()));
    EXPECT_EQ(PowerPeriod::customRange(a).first, a - std::chrono::seconds(157'680'000));
}

TEST(PowerFigures, EnergyTextsInTheLocale) {
    struct Case {
        double kwh;
        const char* locale;
        const char* text;
        bool kilowattHours;
    } cases[] = {
        {0.0042, "en_US", "4.2", false}, {0.05, "en_US", "50", false},  {1, "en_US", "1.00", true},
        {12.345, "en_US", "12.3", true}, {1234.6, "en_US", "1235", true}, {1234.6, "de_DE", "1235", true},
        {0.0042, "ru_RU", "4,2", false}, {1, "de_DE", "1,00", true},     {2.125, "en_US", "2.12", true},
    };
    // Below 1 kWh the number is in watt-hours and the flag is false: 0.0042 becomes 4.2. Decimals
    // shrink as the figure grows (1.00, 12.3, 1235), with no thousands separator. 2.125 is an
    // exact tie in binary and goes to the even digit, 2.12.
    for (const Case& c : cases) {
        EXPECT_EQ(PowerFigures::energyNumber(c.kwh, c.locale), (PowerFigures::EnergyNumber{c.text, c.kilowattHours}))
            << c.kwh << " " << c.locale;
    }
}

}  // namespace
}  // namespace powerPeriodTest
