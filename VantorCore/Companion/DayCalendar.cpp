/*
 * Counts days, weeks and months with ICU. The constructor sets up one Gregorian calendar for the
 * zone and keeps it behind a shared pointer to const; each computation clones it, sets the clone
 * to the date in question, reads or changes its fields and, where a date is wanted, turns the
 * result back into one. When ICU can't compute a result, the answer is none, or a fallback date
 * where a plain Date is returned.
 */
#include "VantorCore/Companion/DayCalendar.hpp"

#include <cmath>
#include <unicode/gregocal.h>
#include <unicode/timezone.h>

struct DayCalendar::Zone {
    std::unique_ptr<icu::Calendar> calendar;

    // A calendar of its own set to `date`, for one computation.
    std::unique_ptr<icu::Calendar> at(Date date) const {
        // Reading or setting fields changes an ICU calendar, so the held one is only cloned.
        std::unique_ptr<icu::Calendar> copy(calendar->clone());
        UErrorCode status = U_ZERO_ERROR;
        copy->setTime(Clock::secondsSince1970(date) * 1000, status);
        return copy;
    }
};

namespace {

std::optional<Date> timeOf(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate ms = calendar.getTime(status);
    if (U_FAILURE(status) || !std::isfinite(ms)) return std::nullopt;
    return Clock::fromSecondsSince1970(ms / 1000);
}

int field(icu::Calendar& calendar, UCalendarDateFields which) {
    UErrorCode status = U_ZERO_ERROR;
    return calendar.get(which, status);
}

// Reads the year and day of year before clear() wipes the fields, then sets just these two, which
// leaves the time at midnight. Where a clock change skips midnight, the skipped-time option set in
// the constructor gives the first time that exists, such as 01:00.
void toStartOfDay(icu::Calendar& calendar) {
    UErrorCode status = U_ZERO_ERROR;
    const int year = calendar.get(UCAL_EXTENDED_YEAR, status);
    const int dayOfYear = calendar.get(UCAL_DAY_OF_YEAR, status);
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, year);
    calendar.set(UCAL_DAY_OF_YEAR, dayOfYear);
}

}  // namespace

DayCalendar::DayCalendar(const std::string& timeZone, int firstWeekday) : firstWeekday_(firstWeekday) {
    if (firstWeekday < 1 || firstWeekday > 7) throw CalendarError("a first weekday is 1 to 7");
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone)));
    // Checked before release() hands the zone to the calendar. ICU answers an unrecognised id with
    // its unknown zone, not with null.
    if (!zone || *zone == icu::TimeZone::getUnknown()) throw CalendarError("unknown time zone \"" + timeZone + "\"");
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    if (U_FAILURE(status)) throw CalendarError(std::string("no calendar: ") + u_errorName(status));
    calendar->setFirstDayOfWeek(static_cast<UCalendarDaysOfWeek>(firstWeekday));
    // Week 1 is the week that holds January 1, even when just one of its days falls in the new
    // year.
    calendar->setMinimalDaysInFirstWeek(1);
    calendar->setRepeatedWallTimeOption(UCAL_WALLTIME_FIRST);
    calendar->setSkippedWallTimeOption(UCAL_WALLTIME_NEXT_VALID);
    auto held = std::make_shared<Zone>();
    held->calendar = std::move(calendar);
    zone_ = std::move(held);
}

Date DayCalendar::startOfDay(Date date) const {
    auto calendar = zone_->at(date);
    toStartOfDay(*calendar);
    return timeOf(*calendar).value_or(date);
}

Date DayCalendar::startOfMonth(Date date) const {
    auto calendar = zone_->at(date);
    calendar->set(UCAL_DATE, 1);
    toStartOfDay(*calendar);
    return timeOf(*calendar).value_or(startOfDay(date));
}

std::optional<Date> DayCalendar::addingDays(Date date, std::int64_t days) const {
    if (days < INT32_MIN || days > INT32_MAX) return std::nullopt;
    auto calendar = zone_->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // Moves by calendar days, so the wall time stays the same across a day of 23 or 25 hours.
    calendar->add(UCAL_DATE, static_cast<int32_t>(days), status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*calendar);
}

std::optional<Date> DayCalendar::addingMonths(Date date, std::int64_t months) const {
    if (months < INT32_MIN || months > INT32_MAX) return std::nullopt;
    auto calendar = zone_->at(date);
    UErrorCode status = U_ZERO_ERROR;
    // ICU limits the day to the target month's length: January 31 plus one month is the last day
    // of February.
    calendar->add(UCAL_MONTH, static_cast<int32_t>(months), status);
    if (U_FAILURE(status)) return std::nullopt;
    return timeOf(*calendar);
}

bool DayCalendar::sameDay(Date a, Date b) const { return startOfDay(a) == startOfDay(b); }

bool DayCalendar::sameMonth(Date a, Date b) const {
    auto x = zone_->at(a), y = zone_->at(b);
    return field(*x, UCAL_EXTENDED_YEAR) == field(*y, UCAL_EXTENDED_YEAR) && field(*x, UCAL_MONTH) == field(*y, UCAL_MONTH);
}

int DayCalendar::weekday(Date date) const { return field(*zone_->at(date), UCAL_DAY_OF_WEEK); }

int DayCalendar::dayOfMonth(Date date) const { return field(*zone_->at(date), UCAL_DATE); }

int DayCalendar::weekOfYear(Date date) const { return field(*zone_->at(date), UCAL_WEEK_OF_YEAR); }

std::optional<Date> DayCalendar::at(Date date, int hour, int minute) const {
    auto calendar = zone_->at(date);
    toStartOfDay(*calendar);
    calendar->set(UCAL_HOUR_OF_DAY, hour);
    calendar->set(UCAL_MINUTE, minute);
    return timeOf(*calendar);
}
