/*
 * Pins down how a reset text such as "5pm (Europe/Berlin)" becomes a moment in time, and how a
 * moment is shown as weekday and clock. Most tests build a table of texts with expected seconds
 * since 1970 and hand it to one checking function together with a fixed "now" and a fallback zone.
 * Fixed moments make the results independent of the day the tests run. One test instead leaves the
 * zone out and changes TZ for the whole process, so it has to put the old value back.
 */
#include "VantorCore/Quota/AIQuota.hpp"
#include "VantorCore/Quota/WeekdayTime.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>

namespace resetDateTest {
namespace {

Date at(double seconds) { return Clock::fromSecondsSince1970(seconds); }

// 5 January 2026 at 00:00 UTC; Berlin is one hour ahead in winter.
constexpr double jan5 = 1767571200;
// Doubles holding whole seconds of this size are exact, and so are products such as 17.5 * 3600 =
// 63000, which is why results can be compared with plain equality.
constexpr double hour = 3600;
constexpr double day = 86400;

// One row: a text and the moment it must give. An empty expected value means that the text must be
// refused, not that the result is unchecked.
struct Case {
    const char* text;
    std::optional<double> expected;  // seconds since 1970
};

// Runs the rows in order, naming the text in each failure. A refused row is settled first, because
// there is no date to unwrap. ASSERT_TRUE leaves this function, so the rows after an unexpectedly
// missing date are not run.
void check(const Case* begin, const Case* end, Date now, const std::string& zone) {
    for (const Case* c = begin; c != end; ++c) {
        const std::optional<Date> got = AIQuota::resetDate(c->text, now, zone);
        if (!c->expected) {
            EXPECT_EQ(got, std::nullopt) << c->text;
            continue;
        }
        ASSERT_TRUE(got) << c->text;
        EXPECT_EQ(Clock::secondsSince1970(*got), *c->expected) << c->text;
    }
}

TEST(ResetDate, BerlinAtFourInTheAfternoon) {
    const Date now = at(jan5 + 15 * hour);  // 16:00 Berlin
    // Added to a Berlin wall clock time to get UTC: 17:00 becomes jan5 + 17 h - 1 h, which is
    // 16:00 UTC.
    const double berlin = -hour;            // Berlin wall clock to UTC in winter
    // A bare time already passed moves to tomorrow, while "4pm", equal to now, stays today. A
    // dated time may lie a little in the past: "Jan 4 at 5pm" is 23 hours ago and stays, "Jan 3 at
    // 5pm" is 47 hours ago and moves to 2027. A written year is ignored. Odd minutes carry over,
    // so "5:75pm" is 17:00 plus 75 minutes, 18:15; minutes that cannot be read or overflow count
    // as zero, but an overflowing hour refuses the text. An unknown zone falls back to the one
    // passed in.
    const Case cases[] = {
        {"5pm (Europe/Berlin)", jan5 + 17 * hour + berlin},
        {"3pm (Europe/Berlin)", jan5 + day + 15 * hour + berlin},
        {"5:30 PM", jan5 + 17.5 * hour + berlin},
        {"17:30", jan5 + 17.5 * hour + berlin},
        {"4pm", jan5 + 16 * hour + berlin},
        {"12am", jan5 + day + berlin},
        {"12pm", jan5 + day + 12 * hour + berlin},
        {"13pm", jan5 + day + 13 * hour + berlin},
        {"0am", jan5 + day + berlin},
        {"Jan 9 at 9am", jan5 + 4 * day + 9 * hour + berlin},
        {"January 9, 2027 at 9am", jan5 + 4 * day + 9 * hour + berlin},
        {"jan. 9, at 9am", jan5 + 4 * day + 9 * hour + berlin},
        {"Jan 4 at 5pm", jan5 - day + 17 * hour + berlin},
        {"Jan 3 at 5pm", jan5 + 363 * day + 17 * hour + berlin},
        {"Jan 5 at 9am", jan5 + 9 * hour + berlin},
        {"Dec 31 at 11:59pm", jan5 + 360 * day + 23 * hour + 59 * 60 + berlin},
        {"5pm (Mars/Olympus)", jan5 + 17 * hour + berlin},
        {"5pm ( Europe/Berlin )", jan5 + 17 * hour + berlin},
        {"5pm (UTC)", jan5 + 17 * hour},
        {"  5PM\t", jan5 + 17 * hour + berlin},
        {"5 pm", jan5 + 17 * hour + berlin},
        {"5 : 30 pm", jan5 + 17.5 * hour + berlin},
        {"5:75pm", jan5 + 18.25 * hour + berlin},
        {"24:00", jan5 + day + berlin},
        {"5:30:59pm", jan5 + 17.5 * hour + berlin},
        {"5:xx pm", jan5 + 17 * hour + berlin},
        {"Mon at 5pm", std::nullopt},
        {"9 Jan at 9am", std::nullopt},
        {"Ja 9 at 9am", std::nullopt},
        {"Jan x at 9am", std::nullopt},
        {"Jan 9 AT 9am", std::nullopt},
        {"5pm)", std::nullopt},
        {"5pm ) (", std::nullopt},
        {"25:00", std::nullopt},
        {"-1:00", std::nullopt},
        {"in 3 hours", std::nullopt},
        {"5\tpm", std::nullopt},
        {"", std::nullopt},
        {"99999999999999999999pm", std::nullopt},
        {"5:99999999999999999999pm", jan5 + 17 * hour + berlin},
    };
    check(std::begin(cases), std::end(cases), now, "Europe/Berlin");
}

TEST(ResetDate, AZoneInTheTextAlsoSetsTheDay) {
    // 23:30 on 5 January in Berlin is 07:30 on 6 January in Tokyo: 01:00 there has
    // passed, so the reset is 7 January, 01:00 Tokyo time (16:00 UTC on the 6th).
    const Date now = at(jan5 + 22.5 * hour);
    // 9am in Tokyo on the 6th is midnight UTC, 90 minutes after now, so it needs no roll. The
    // dated row gives the same moment, which shows that the date too is read in the zone of the
    // text and not in Berlin's.
    const Case cases[] = {
        {"1am (Asia/Tokyo)", jan5 + day + 16 * hour},
        {"9am (Asia/Tokyo)", jan5 + day},
        {"Jan 6 at 9am (Asia/Tokyo)", jan5 + day},
    };
    check(std::begin(cases), std::end(cases), now, "Europe/Berlin");
}

TEST(ResetDate, RollingByADayKeepsTheWallClockAcrossSummerTime) {
    // 29 March 2026 is the day Berlin moves to summer time (02:00 becomes 03:00). At
    // 18:00 on the 28th (17:00 UTC) "5pm" has passed and becomes 17:00 on the 29th,
    // which is 15:00 UTC: 23 hours later, not 24.
    const double march28 = 1774656000;
    const Date now = at(march28 + 17 * hour);
    // The offset has to be that of the target day. Adding 24 hours to 17:00 on the 28th would give
    // 18:00 on the 29th in Berlin, an hour late.
    const Case cases[] = {
        {"5pm", march28 + day + 15 * hour},
        {"2:30am", march28 + day + 1.5 * hour},  // the lost hour reads as 03:30 summer time
        {"Mar 29 at 5pm", march28 + day + 15 * hour},
    };
    check(std::begin(cases), std::end(cases), now, "Europe/Berlin");
}

TEST(ResetDate, TheSystemZoneIsTheUsersTZ) {
    const Date now = at(jan5 + 15 * hour);
    const char* before = std::getenv("TZ");
    ::setenv("TZ", "Asia/Tokyo", 1);
    // No zone is passed here, so the result depends on TZ at the time of the call.
    const std::optional<Date> got = AIQuota::resetDate("5pm", now);
    if (before) ::setenv("TZ", before, 1);
    else ::unsetenv("TZ");
    // Checked after TZ is restored: a failing ASSERT_TRUE returns at once and would otherwise
    // leave Tokyo set for later tests in this process.
    ASSERT_TRUE(got);
    // 15:00 UTC is midnight in Tokyo: 17:00 on 6 January there is 08:00 UTC.
    EXPECT_EQ(Clock::secondsSince1970(*got), jan5 + day + 8 * hour);
}

TEST(WeekdayTime, WeekdayAndTwentyFourHourClockInTheUsersLocaleAndZone) {
    const Date date = at(jan5 + 16 * hour);  // a Monday, 17:00 in Berlin
    EXPECT_EQ(WeekdayTime("en_US", "Europe/Berlin")(date), "Mon 17:00");
    // The same moment is 01:00 on Tuesday in Tokyo, so the weekday must follow the zone while its
    // spelling follows the locale.
    EXPECT_EQ(WeekdayTime("de_DE", "Asia/Tokyo")(date), "Di. 01:00");
    using Vars = std::map<std::string, std::string>;
    // Feeds the lookup from a map in place of the real environment, so the result does not depend
    // on the machine's own locale settings. A name absent from the map reads as an unset variable.
    const auto localeOf = [](Vars vars) {
        return timeLocale([&](const char* name) -> std::optional<std::string> {
            const auto found = vars.find(name);
            if (found == vars.end()) return std::nullopt;
            return found->second;
        });
    };
    EXPECT_EQ(localeOf({{"LANG", "de_DE.UTF-8"}}), "de_DE");
    // LC_TIME wins over LANG, and LC_ALL in the next check wins over LC_TIME. What follows "." or
    // "@" is cut off, and "C" gives the same locale as having nothing set.
    EXPECT_EQ(localeOf({{"LC_TIME", "fr_FR@euro"}, {"LANG", "de_DE.UTF-8"}}), "fr_FR");
    EXPECT_EQ(localeOf({{"LC_ALL", "C"}, {"LC_TIME", "fr_FR"}}), "en_US_POSIX");
    EXPECT_EQ(localeOf({}), "en_US_POSIX");
}

}  // namespace
}  // namespace resetDateTest
