#pragma once
// The calendar rules of the day-planner companion app: a six-week month grid, the plan
// of one day (all-day and timed events, overdue and due reminders), the reminders without
// a date, whether a reminder is late and which days of a grid carry a mark. Pure
// computations over the values and the calendar the caller passes in.

#include "VantorCore/Companion/AgendaEvent.hpp"
#include "VantorCore/Companion/DayCalendar.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

struct DayReminder {
    std::string id;
    std::string title;
    std::optional<Date> due;
    bool timed = false;  // `due` carries a time of day; else only its day counts
    std::string list;
    double red = 0, green = 0, blue = 0;
    bool repeats = false;

    friend bool operator==(const DayReminder&, const DayReminder&) = default;
};

namespace MonthGrid {

struct Cell {
    Date date{};  // the start of the day
    std::int64_t day = 0;
    bool inMonth = false;
    friend bool operator==(const Cell&, const Cell&) = default;
};

struct Month {
    Date first{};
    std::vector<std::vector<Cell>> weeks;  // 6 rows of 7
    std::vector<std::int64_t> weekNumbers;
    std::vector<std::int64_t> weekdays;  // the weekday number of each column
    std::vector<Cell> days() const;
    friend bool operator==(const Month&, const Month&) = default;
};

Month month(Date containing, const DayCalendar& calendar);
// The start of the day `months` months on (back when negative).
Date shifted(Date date, std::int64_t months, const DayCalendar& calendar);

}  // namespace MonthGrid

namespace DayPlan {

struct Day {
    std::vector<AgendaEvent> allDay;
    std::vector<AgendaEvent> timed;
    std::vector<DayReminder> overdue;
    std::vector<DayReminder> reminders;
    bool isEmpty() const { return allDay.empty() && timed.empty() && overdue.empty() && reminders.empty(); }
    friend bool operator==(const Day&, const Day&) = default;
};

Day day(const std::vector<AgendaEvent>& events, const std::vector<DayReminder>& reminders, Date selected, Date now,
        const DayCalendar& calendar);
// The reminders without a date, by list, title and id.
std::vector<DayReminder> undated(const std::vector<DayReminder>& reminders);
bool late(const DayReminder& reminder, Date now, const DayCalendar& calendar);
// The starts of the grid's days that hold an event or a reminder.
std::set<Date> marked(const std::vector<AgendaEvent>& events, const std::vector<DayReminder>& reminders,
                      const MonthGrid::Month& month, const DayCalendar& calendar);

}  // namespace DayPlan
