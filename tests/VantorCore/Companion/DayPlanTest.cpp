/*
 * Checks the month grid and the day plan against dates counted from one fixed Monday, so no result
 * depends on the machine's clock. The selected day, the current moment and the calendar are passed
 * in separately, because the same reminders give another plan when a different day is selected.
 * The last test feeds a grid from month() into marked(), so it relies on the layout that the first
 * test pins.
 */
#include "VantorCore/Companion/DayPlan.hpp"

#include <gtest/gtest.h>

namespace dayPlanTest {
namespace {

// 2021-02-01, a Monday, 00:00 UTC; February 2021 has 28 days.
constexpr double feb1 = 1612137600;
// Days count from zero and may leave the month: utc(10, 15) is 11 February at 15:00, utc(-1) is 31
// January and utc(28) is 1 March.
Date utc(double day, double hour = 0) { return Clock::fromSecondsSince1970(feb1 + day * 86400 + hour * 3600); }

AgendaEvent event(std::string id, std::string title, Date start, Date end, bool allDay = false) {
    AgendaEvent e;
    e.id = std::move(id);
    e.title = std::move(title);
    e.start = start;
    e.end = end;
    e.allDay = allDay;
    return e;
}

// The flag matters beside the date: due at midnight means 00:00 sharp when timed, and the whole
// day when not.
DayReminder reminder(std::string id, std::string title, std::optional<Date> due, bool timed, std::string list = "L") {
    return DayReminder{std::move(id), std::move(title), due, timed, std::move(list), 0, 0, 0, false};
}

TEST(MonthGrid, SixWeeksFromTheFirstWeekday) {
    const DayCalendar monday("UTC", 2), sunday("UTC", 1);
    const MonthGrid::Month feb = MonthGrid::month(utc(10, 15), monday);
    EXPECT_EQ(feb.first, utc(0));
    ASSERT_EQ(feb.weeks.size(), 6u);
    ASSERT_EQ(feb.days().size(), 42u);
    EXPECT_EQ(feb.weekNumbers.size(), 6u);
    EXPECT_EQ(feb.weeks[0][0], (MonthGrid::Cell{utc(0), 1, true})) << "no leading days";
    EXPECT_EQ(feb.weeks[3][6], (MonthGrid::Cell{utc(27), 28, true}));
    for (std::size_t i = 28; i < 42; ++i) EXPECT_FALSE(feb.days()[i].inMonth) << i;
    EXPECT_EQ(feb.days()[28].day, 1);
    EXPECT_EQ(feb.weekdays, (std::vector<std::int64_t>{2, 3, 4, 5, 6, 7, 1}));

    const MonthGrid::Month sun = MonthGrid::month(utc(0), sunday);
    EXPECT_EQ(sun.weekdays, (std::vector<std::int64_t>{1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(sun.weeks[0][0], (MonthGrid::Cell{utc(-1), 31, false})) << "one leading Sunday of January";
    // Week 1 is the one holding 1 January, which here begins on Sunday 27 December; five weeks
    // later 31 January opens week 6.
    EXPECT_EQ(sun.weekNumbers[0], 6);

    // Shifting keeps the day of the month and drops the time: 4 February at 15:00 gives 4 February
    // 00:00, then 4 March, which is day 31 from the base.
    EXPECT_EQ(MonthGrid::shifted(utc(3, 15), 0, monday), utc(3));
    EXPECT_EQ(MonthGrid::shifted(utc(3, 15), 1, monday), utc(31));
    const DayCalendar berlin("Europe/Berlin", 2);
    const MonthGrid::Month local = MonthGrid::month(utc(0, 12), berlin);
    EXPECT_EQ(local.first, utc(0, -1)) << "midnight in Berlin is 23:00 UTC in winter";
}

TEST(DayPlan, EventsOfTheSelectedDayInTheirOrder) {
    const DayCalendar calendar("UTC", 2);
    AgendaEvent declined = event("d", "Declined", utc(2, 10), utc(2, 11));
    declined.declined = true;
    const std::vector<AgendaEvent> events{
        event("night", "Night", utc(1, 22), utc(2, 1)),     // runs into the day
        event("ends", "Ends", utc(1, 23), utc(2, 0)),       // ends at its start
        event("zero", "Zero", utc(2, 0), utc(2, 0)),        // no length, at its start
        event("next", "Next", utc(3, 0), utc(3, 0)),        // at the next day's start
        event("t2", "Same start", utc(2, 9), utc(2, 10)),
        event("t1", "Same start", utc(2, 9), utc(2, 11)),
        event("b", "Beta", utc(2), utc(3), true),
        event("a", "Alpha", utc(2), utc(3), true),
        declined,
    };
    const DayPlan::Day plan = DayPlan::day(events, {}, utc(2, 12), utc(2, 12), calendar);
    std::vector<std::string> timed, allDay;
    for (const auto& e : plan.timed) timed.push_back(e.id);
    for (const auto& e : plan.allDay) allDay.push_back(e.id);
    // An event ending exactly at midnight belongs to the day before, but one without length at
    // that midnight is kept. Of the two equal starts t1 comes first although it was added later
    // and ends later, so neither input order nor the shorter length decides.
    EXPECT_EQ(timed, (std::vector<std::string>{"night", "zero", "t1", "t2"}));
    EXPECT_EQ(allDay, (std::vector<std::string>{"a", "b"}));
    EXPECT_TRUE(DayPlan::day({}, {}, utc(2), utc(2), calendar).isEmpty());
}

TEST(DayPlan, RemindersOverdueDueAndUndated) {
    const DayCalendar calendar("UTC", 2);
    const std::vector<DayReminder> reminders{
        reminder("late", "Yesterday", utc(1, 9), true),
        reminder("timed0", "A", utc(2, 0), true),
        reminder("untimed0", "Z", utc(2, 0), false),
        reminder("noon", "Noon", utc(2, 12), true),
        reminder("early", "Zebra", utc(2, 8), true),
        reminder("none2", "Same", std::nullopt, false, "B"),
        reminder("none1", "Same", std::nullopt, false, "B"),
        reminder("none0", "Z", std::nullopt, false, "A"),
    };
    const auto ids = [](const std::vector<DayReminder>& list) {
        std::vector<std::string> out;
        for (const auto& r : list) out.push_back(r.id);
        return out;
    };
    const DayPlan::Day today = DayPlan::day({}, reminders, utc(2, 15), utc(2, 15), calendar);
    // At the same midnight the untimed reminder precedes the timed one, though its title sorts
    // later. 8:00 and 12:00 have passed by 15:00, yet both stay in the day's own list instead of
    // moving to overdue.
    EXPECT_EQ(ids(today.reminders), (std::vector<std::string>{"untimed0", "timed0", "early", "noon"}));
    EXPECT_EQ(ids(today.overdue), (std::vector<std::string>{"late"}));
    // The selected day is not the current one here, so even the late reminder is left out.
    const DayPlan::Day tomorrow = DayPlan::day({}, reminders, utc(3, 15), utc(2, 15), calendar);
    EXPECT_TRUE(tomorrow.isEmpty());
    // List A comes first although its title is Z; equal list and title fall back to the id.
    EXPECT_EQ(ids(DayPlan::undated(reminders)), (std::vector<std::string>{"none0", "none1", "none2"}));

    // An untimed reminder is late only after its day has ended, a timed one once its moment has
    // passed: at 15:00:00, 14:59:59 is late and 15:00:00 is not.
    struct Case {
        DayReminder reminder;
        bool late;
    } cases[] = {
        {reminder("x", "Untimed today", utc(2, 0), false), false},
        {reminder("x", "Untimed yesterday", utc(1, 0), false), true},
        {reminder("x", "Timed a second ago", utc(2, 15) - std::chrono::seconds(1), true), true},
        {reminder("x", "Timed now", utc(2, 15), true), false},
        {reminder("x", "No date", std::nullopt, false), false},
    };
    for (const Case& c : cases) EXPECT_EQ(DayPlan::late(c.reminder, utc(2, 15), calendar), c.late) << c.reminder.title;
}

TEST(DayPlan, MarkedDaysOfAGrid) {
    const DayCalendar calendar("UTC", 2);
    const MonthGrid::Month feb = MonthGrid::month(utc(0), calendar);
    AgendaEvent declined = event("d", "D", utc(20, 10), utc(20, 11));
    declined.declined = true;
    // The event from day 7 to day 9 at 00:00 marks 7 and 8, since its end is exclusive. The one
    // begun on day -3 is cut to the grid and marks 0 and 1. Day 35 still lies within the 42 cells,
    // day 50 does not.
    const std::set<Date> marks = DayPlan::marked(
        {event("mon", "Mon to Wed", utc(7, 10), utc(9, 0)), event("before", "Before the grid", utc(-3), utc(1, 5)),
         event("point", "No length", utc(15, 12), utc(15, 12)), declined},
        {reminder("trail", "In a trailing cell", utc(35, 9), true), reminder("out", "After the grid", utc(50), false)},
        feb, calendar);
    EXPECT_EQ(marks, (std::set<Date>{utc(0), utc(1), utc(7), utc(8), utc(15), utc(35)}));
    EXPECT_TRUE(DayPlan::marked({event("e", "E", utc(1), utc(2))}, {}, MonthGrid::Month{}, calendar).empty());
}

}  // namespace
}  // namespace dayPlanTest
