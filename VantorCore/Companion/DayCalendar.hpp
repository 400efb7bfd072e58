#pragma once
// The calendar the companion models count days in: Gregorian, in one time zone, with a
// first weekday. Callers pass one in; the models read no clock or setting of their own.
// Weekdays are numbered 1 (Sunday) to 7 (Saturday).

#include "Platform/Clock.hpp"

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

class DayCalendar {
public:
    // A time zone that ICU does not know.
    struct CalendarError : std::runtime_error {
        using std::runtime_error::runtime_error;
    };

    // `timeZone` an Olson id ("Europe/Berlin"); `firstWeekday` 1 to 7. Throws CalendarError.
    explicit DayCalendar(const std::string& timeZone = "UTC", int firstWeekday = 1);

    int firstWeekday() const { return firstWeekday_; }

    Date startOfDay(Date date) const;
    // The start of the first day of the month holding `date`.
    Date startOfMonth(Date date) const;
    // `date` plus whole days or months, carrying into larger units; none when out of range.
    std::optional<Date> addingDays(Date date, std::int64_t days) const;
    std::optional<Date> addingMonths(Date date, std::int64_t months) const;
    bool sameDay(Date a, Date b) const;
    bool sameMonth(Date a, Date b) const;
    int weekday(Date date) const;
    int dayOfMonth(Date date) const;
    int weekOfYear(Date date) const;
    // The day of `date` at hour:minute:00; a time the day skips moves to the next that
    // exists, a time that comes twice takes its first. None when out of range.
    std::optional<Date> at(Date date, int hour, int minute) const;

private:
    struct Zone;                        // the ICU calendar copied for each computation
    std::shared_ptr<const Zone> zone_;  // shared by copies, never changed
    int firstWeekday_;
};
