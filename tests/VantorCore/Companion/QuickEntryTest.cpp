/*
 * Checks how one typed line becomes a title with optional clock times, and then an event or a
 * reminder. The first table runs parse on text alone. The second passes lines to draft with a
 * kind, an optional day and a switch for reading times, and expects either a draft or a problem.
 * The last test repeats the step from clock to date in a zone where one hour of the day is
 * skipped.
 */
#include "VantorCore/Companion/QuickEntry.hpp"

#include <gtest/gtest.h>

namespace quickEntryTest {
namespace {

using namespace QuickEntry;

constexpr double feb1 = 1612137600;  // 2021-02-01 00:00 UTC
// The hour counts from that midnight: utc(15) is 1612137600 + 54000 = 1612191600.
Date utc(double hour) { return Clock::fromSecondsSince1970(feb1 + hour * 3600); }
Date utcAt(int hour, int minute) { return Clock::fromSecondsSince1970(feb1 + hour * 3600 + minute * 60); }

TEST(QuickEntry, ParsesATimeAtTheEndOrTheStart) {
    using C = QuickEntry::Clock;
    // A time needs minutes or am/pm, so "at 5" stays in the title. In "11-1pm" the start is 11:00,
    // because 11 pm would lie after the end, while "9-11am" gives both sides the morning. A time
    // at the end wins over one at the start, and one in the middle is not read. Impossible clocks
    // such as 24:00, 10:60 and 0pm leave the line as typed.
    struct Case {
        const char* line;
        // Empty braces in the table mean that no clock was found, which differs from midnight:
        // "Call 12am" expects C{0, 0}.
        Parsed parsed;
    } cases[] = {
        {"Buy milk", {"Buy milk", {}, {}}},
        {"Call mom at 5pm", {"Call mom", C{17, 0}, {}}},
        {"Call mom at 5", {"Call mom at 5", {}, {}}},
        {"Standup 9:30", {"Standup", C{9, 30}, {}}},
        {"9:30 Standup", {"Standup", C{9, 30}, {}}},
        {"Meeting 10:30-11:15", {"Meeting", C{10, 30}, C{11, 15}}},
        {"Lunch 11-1pm", {"Lunch", C{11, 0}, C{13, 0}}},
        {"Run 9-11am", {"Run", C{9, 0}, C{11, 0}}},
        {"Lunch 12:30 PM", {"Lunch", C{12, 30}, {}}},
        {"Call 12am", {"Call", C{0, 0}, {}}},
        {"Call 7 a.m.", {"Call", C{7, 0}, {}}},
        {"Sync 9:00 – 9:45", {"Sync", C{9, 0}, C{9, 45}}},
        {"Гулять в 18:00", {"Гулять", C{18, 0}, {}}},
        {"ВО 7:15 зарядка", {"зарядка", C{7, 15}, {}}},
        {"פגישה ב-14:00", {"פגישה", C{14, 0}, {}}},
        {"פגישה ב14:00", {"פגישה", C{14, 0}, {}}},
        {"פגישה עד 16:00", {"פגישה", C{16, 0}, {}}},
        {"Meet at 10:00 in the lobby", {"Meet at 10:00 in the lobby", {}, {}}},
        {"8:00 Gym 9:00", {"8:00 Gym", C{9, 0}, {}}},
        {"Flight 10:30-11", {"Flight 10:30-11", {}, {}}},
        {"Late 24:00", {"Late 24:00", {}, {}}},
        {"Odd 10:60", {"Odd 10:60", {}, {}}},
        {"Zero 0pm", {"Zero 0pm", {}, {}}},
        {"  Trim me 6pm \n", {"Trim me", C{18, 0}, {}}},
    };
    for (const Case& c : cases) EXPECT_EQ(parse(c.line), c.parsed) << c.line;
}

TEST(QuickEntry, DraftsRemindersAndEventsOnADay) {
    // With UTC as the calendar's zone, the hours typed in the lines equal the hours passed to
    // utc().
    const DayCalendar calendar("UTC", 2);
    // Three in the afternoon, not midnight: results at utc(0) show that the clock part of the day
    // is dropped.
    const Date day = utc(15);
    // An event with one clock lasts an hour, 12:00 to 13:00, and without a clock it fills the day
    // with start equal to end. An end at or before the start is a problem and does not roll over
    // to the next day. A reminder has room for one time, so a range stays in its title and the due
    // date is the bare day.
    struct Case {
        const char* line;
        Kind kind;
        // Without a day even an event request yields a reminder with no due date, and the time
        // stays in the title.
        std::optional<Date> day;
        // When false, "at 5pm" is kept as title text and the reminder falls on the day without a
        // time.
        bool readTime;
        Outcome outcome;
    } cases[] = {
        {"Lunch 12:00", Kind::event, day, true, Draft{Event{"Lunch", utc(12), utc(13), false}}},
        {"Lunch", Kind::event, day, true, Draft{Event{"Lunch", utc(0), utc(0), true}}},
        {"Meeting 10:30-11:15", Kind::event, day, true, Draft{Event{"Meeting", utcAt(10, 30), utcAt(11, 15), false}}},
        {"Trip 18:00-09:00", Kind::event, day, true, Problem::endBeforeStart},
        {"Sync 9:00-9:00", Kind::event, day, true, Problem::endBeforeStart},
        {"Pay rent 9:00-10:00", Kind::reminder, day, true, Draft{Reminder{"Pay rent 9:00-10:00", utc(0), false}}},
        {"Pay rent 9:00", Kind::reminder, day, true, Draft{Reminder{"Pay rent", utc(9), true}}},
        {"Pay rent", Kind::reminder, day, true, Draft{Reminder{"Pay rent", utc(0), false}}},
        {"Call mom at 5pm", Kind::reminder, day, false, Draft{Reminder{"Call mom at 5pm", utc(0), false}}},
        {"Call mom at 5pm", Kind::event, std::nullopt, true, Draft{Reminder{"Call mom at 5pm", std::nullopt, false}}},
        {"9:30", Kind::reminder, day, true, Problem::noTitle},
        {" \n ", Kind::event, std::nullopt, true, Problem::noTitle},
        {"", Kind::reminder, day, false, Problem::noTitle},
    };
    for (const Case& c : cases) EXPECT_EQ(draft(c.line, c.kind, c.day, c.readTime, calendar), c.outcome) << c.line;
}

TEST(QuickEntry, PlacesClocksInTheCalendarsZoneAcrossAClockChange) {
    // 2021-03-28 in Berlin: 02:00 jumps to 03:00.
    const DayCalendar berlin("Europe/Berlin", 2);
    // Local midnight was 23:00 UTC the evening before. Adding nine hours of seconds to it would
    // give 08:00 UTC, which is 10:00 local, so "9:00" comes out right only if the calendar places
    // the clock.
    const Date day = Clock::fromSecondsSince1970(1616932800);  // 12:00 UTC that day
    const auto at = [&](const char* line) {
        const Outcome outcome = draft(line, Kind::reminder, day, true, berlin);
        // std::get throws if the line gave a problem or an event, which fails the test instead of
        // comparing a wrong value.
        return std::get<Reminder>(std::get<Draft>(outcome)).due;
    };
    EXPECT_EQ(at("Coffee 9:00"), Clock::fromSecondsSince1970(1616914800));  // 07:00 UTC (summer time)
    EXPECT_EQ(at("Skipped 2:30"), Clock::fromSecondsSince1970(1616893200));  // 03:00 local, the next that exists
}

}  // namespace
}  // namespace quickEntryTest
