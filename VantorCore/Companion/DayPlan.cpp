/*
 * Builds the month grid and sorts events and reminders into the plan of a day. month() lays out
 * the cells by way of the calendar, and marked() takes such a grid and finds which of its days
 * hold something. Day and grid ranges are half-open: the start belongs, the end doesn't. Sorting
 * works on copies and ends with the id as the last key, so entries that agree in all else still
 * get a settled order.
 */
#include "VantorCore/Companion/DayPlan.hpp"

#include "VantorCore/Text/CanonicalText.hpp"

#include <algorithm>

namespace MonthGrid {

std::vector<Cell> Month::days() const {
    std::vector<Cell> all;
    for (const auto& week : weeks) all.insert(all.end(), week.begin(), week.end());
    return all;
}

Month month(Date containing, const DayCalendar& calendar) {
    Month out;
    out.first = calendar.startOfMonth(containing);
    const int first = calendar.firstWeekday();
    // The number of cells before the 1st. With Monday (2) as first weekday and a month starting on
    // Sunday (1), (1 - 2 + 7) % 7 gives 6; the + 7 keeps the remainder from going negative.
    const int leading = ((calendar.weekday(out.first) - first) + 7) % 7;
    for (int row = 0; row < 6; ++row) {
        std::vector<Cell> week;
        for (int column = 0; column < 7; ++column) {
            const Date d = calendar.addingDays(out.first, 7 * row + column - leading).value_or(out.first);
            // addingDays keeps the time of day, and the month's first day may begin after midnight
            // where a clock change skips it, so each cell is put back to its own day's start.
            week.push_back(Cell{calendar.startOfDay(d), calendar.dayOfMonth(d), calendar.sameMonth(d, out.first)});
        }
        out.weekNumbers.push_back(calendar.weekOfYear(week.front().date));
        out.weeks.push_back(std::move(week));
    }
    // Wraps from 7 to 1: with first = 2 the columns are 2, 3, 4, 5, 6, 7, 1.
    for (int i = 0; i < 7; ++i) out.weekdays.push_back(((first - 1 + i) % 7) + 1);
    return out;
}

Date shifted(Date date, std::int64_t months, const DayCalendar& calendar) {
    return calendar.startOfDay(calendar.addingMonths(date, months).value_or(date));
}

}  // namespace MonthGrid

namespace DayPlan {

namespace {

bool textLess(const std::string& a, const std::string& b) { return Text::canonicallyLess(a, b); }

// Due ascending (none first), untimed before timed, then title and id.
bool reminderBefore(const DayReminder& a, const DayReminder& b) {
    const Date da = a.due.value_or(Date::min()), db = b.due.value_or(Date::min());
    if (da != db) return da < db;
    if (a.timed != b.timed) return !a.timed;
    // Tested both ways, since canonically equal titles must fall through to the id.
    if (textLess(a.title, b.title) || textLess(b.title, a.title)) return textLess(a.title, b.title);
    return textLess(a.id, b.id);
}

}  // namespace

Day day(const std::vector<AgendaEvent>& events, const std::vector<DayReminder>& reminders, Date selected, Date now,
        const DayCalendar& calendar) {
    const Date s = calendar.startOfDay(selected);
    const std::optional<Date> e = calendar.addingDays(s, 1);
    if (!e) return {};
    Day out;
    for (const AgendaEvent& event : events) {
        // Keeps events that overlap the day. An earlier one that ended exactly at s is out, but
        // one that starts at s is in even with no length.
        if (event.declined || !(event.start < *e) || !(event.end > s || event.start >= s)) continue;
        (event.allDay ? out.allDay : out.timed).push_back(event);
    }
    std::stable_sort(out.allDay.begin(), out.allDay.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        if (textLess(a.title, b.title) || textLess(b.title, a.title)) return textLess(a.title, b.title);
        return textLess(a.id, b.id);
    });
    std::stable_sort(out.timed.begin(), out.timed.end(), [](const AgendaEvent& a, const AgendaEvent& b) {
        if (a.start != b.start) return a.start < b.start;
        return textLess(a.id, b.id);
    });
    const bool today = calendar.sameDay(selected, now);
    for (const DayReminder& reminder : reminders) {
        if (!reminder.due) continue;
        // A reminder for 09:00 stays in this list at 10:00 the same day; overdue takes only those
        // before s, and only when the selected day is today.
        if (*reminder.due >= s && *reminder.due < *e) out.reminders.push_back(reminder);
        else if (today && *reminder.due < s) out.overdue.push_back(reminder);
    }
    std::stable_sort(out.reminders.begin(), out.reminders.end(), reminderBefore);
    std::stable_sort(out.overdue.begin(), out.overdue.end(), reminderBefore);
    return out;
}

std::vector<DayReminder> undated(const std::vector<DayReminder>& reminders) {
    std::vector<DayReminder> out;
    for (const DayReminder& r : reminders)
        if (!r.due) out.push_back(r);
    std::stable_sort(out.begin(), out.end(), [](const DayReminder& a, const DayReminder& b) {
        for (auto key : {&DayReminder::list, &DayReminder::title, &DayReminder::id})
            if (textLess(a.*key, b.*key) || textLess(b.*key, a.*key)) return textLess(a.*key, b.*key);
        return false;
    });
    return out;
}

bool late(const DayReminder& reminder, Date now, const DayCalendar& calendar) {
    if (!reminder.due) return false;
    // An untimed reminder isn't late until its day is over.
    return reminder.timed ? *reminder.due < now : *reminder.due < calendar.startOfDay(now);
}

std::set<Date> marked(const std::vector<AgendaEvent>& events, const std::vector<DayReminder>& reminders,
                      const MonthGrid::Month& month, const DayCalendar& calendar) {
    if (month.weeks.empty() || month.weeks.front().empty() || month.weeks.back().empty()) return {};
    const Date g0 = month.weeks.front().front().date;
    const std::optional<Date> g1 = calendar.addingDays(month.weeks.back().back().date, 1);
    if (!g1) return {};
    std::set<Date> out;
    for (const AgendaEvent& event : events) {
        if (event.declined || event.start >= *g1 || event.end < g0) continue;
        Date d = calendar.startOfDay(std::max(event.start, g0));
        // An event without length gets one second, so that the loop marks its day. One from Monday
        // 22:00 to Wednesday 00:00 marks Monday and Tuesday, as the bound is excluded.
        const Date bound = event.end > event.start ? event.end : event.start + std::chrono::seconds(1);
        while (d < *g1 && d < bound) {
            out.insert(d);
            const std::optional<Date> next = calendar.addingDays(d, 1);
            if (!next) break;
            const Date n = calendar.startOfDay(*next);
            // Without a step forward the loop would never end.
            if (n <= d) break;
            d = n;
        }
    }
    for (const DayReminder& reminder : reminders)
        if (reminder.due && *reminder.due >= g0 && *reminder.due < *g1) out.insert(calendar.startOfDay(*reminder.due));
    return out;
}

}  // namespace DayPlan
