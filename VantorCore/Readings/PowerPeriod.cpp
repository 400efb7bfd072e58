/*
 * Works out which stretch of time a power period covers and how long its bars are, using an ICU
 * calendar for the given zone and locale. A day, week or month is found by moving the calendar by
 * the offset and then cutting out the period around the time it lands on. A custom range instead
 * widens its two ends to whole days. The helpers change the one calendar they are handed, so the
 * order of moving it and reading its time matters; failures come back as false or absent, and the
 * interval then falls back to plain times.
 */
#include "VantorCore/Readings/PowerPeriod.hpp"

#include "VantorCore/Text/RawNames.hpp"

#include <unicode/calendar.h>
#include <unicode/locid.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <memory>

namespace {

constexpr std::pair<PowerPeriod::Kind, std::string_view> periodKinds[] = {
    {PowerPeriod::Kind::day, "day"},
    {PowerPeriod::Kind::week, "week"},
    {PowerPeriod::Kind::month, "month"},
    {PowerPeriod::Kind::custom, "custom"},
};

constexpr double hourStep = 3600;
constexpr double dayStep = 86'400;
constexpr std::chrono::seconds customDepth{157'680'000};  // 1825 days

// ICU counts time in milliseconds since the epoch, so anything finer is dropped here.
UDate toUDate(Date d) {
    return static_cast<UDate>(std::chrono::duration_cast<std::chrono::milliseconds>(d.time_since_epoch()).count());
}
Date fromUDate(UDate ms) {
    return Date(std::chrono::duration_cast<Date::duration>(std::chrono::duration<double, std::milli>(ms)));
}

std::unique_ptr<icu::Calendar> periodCalendar(const PowerPeriod::Calendar& spec) {
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(spec.timeZone)));
    // ICU answers an unrecognised identifier with its "unknown" zone instead of null, so both are
    // checked before taking the machine's own zone.
    if (!zone || *zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::createDefault());
    UErrorCode status = U_ZERO_ERROR;
    // createInstance takes ownership of the zone, hence the release. A null result tells the
    // caller that no calendar is available.
    std::unique_ptr<icu::Calendar> calendar(
        icu::Calendar::createInstance(zone.release(), icu::Locale::createFromName(spec.locale.c_str()), status));
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

// Sets the calendar to the start of the day it holds.
bool toStartOfDay(icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    // The extended year is a single number that needs no era, so it still names the same year
    // after clear() has wiped the era along with the time of day.
    const int32_t y = c.get(UCAL_EXTENDED_YEAR, status), m = c.get(UCAL_MONTH, status), d = c.get(UCAL_DATE, status);
    if (U_FAILURE(status)) return false;
    c.clear();
    c.set(UCAL_EXTENDED_YEAR, y);
    c.set(UCAL_MONTH, m);
    c.set(UCAL_DATE, d);
    // Setting fields only marks them; asking for the time makes ICU compute it, so that a failure
    // shows here and later reads start from a settled calendar.
    c.getTime(status);
    return U_SUCCESS(status);
}

std::optional<Date> calendarTime(icu::Calendar& c) {
    UErrorCode status = U_ZERO_ERROR;
    const UDate t = c.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return fromUDate(t);
}

bool addTo(icu::Calendar& c, UCalendarDateFields field, int64_t amount) {
    // ICU's add takes 32 bits while a period's offset has 64. An offset of 3,000,000,000 is
    // refused here; the cast alone would turn it into a different step.
    if (amount < INT32_MIN || amount > INT32_MAX) return false;
    UErrorCode status = U_ZERO_ERROR;
    c.add(field, static_cast<int32_t>(amount), status);
    return U_SUCCESS(status);
}

// The start and end of the day, week or month holding the calendar's time.
std::optional<std::pair<Date, Date>> periodAround(icu::Calendar& c, PowerPeriod::Kind kind) {
    if (!toStartOfDay(c)) return std::nullopt;
    UErrorCode status = U_ZERO_ERROR;
    if (kind == PowerPeriod::Kind::week) {
        const int32_t weekday = c.get(UCAL_DAY_OF_WEEK, status);
        if (U_FAILURE(status)) return std::nullopt;
        // Days since the week began, 0 to 6. With weeks starting on Monday (2), a Sunday (1) gives
        // (1 - 2 + 7) % 7 = 6 days back; the added 7 keeps the remainder from going negative.
        const int32_t back = (weekday - static_cast<int32_t>(c.getFirstDayOfWeek()) + 7) % 7;
        if (!addTo(c, UCAL_DATE, -back) || !toStartOfDay(c)) return std::nullopt;
    } else if (kind == PowerPeriod::Kind::month) {
        c.set(UCAL_DATE, 1);
    }
    // The start has to be read before the next step moves the same calendar on to the end. That
    // step is made in calendar units because a day with a clock change lasts 23 or 25 hours, and
    // months differ in length.
    const std::optional<Date> start = calendarTime(c);
    const bool moved = kind == PowerPeriod::Kind::day     ? addTo(c, UCAL_DATE, 1)
                       : kind == PowerPeriod::Kind::week ? addTo(c, UCAL_DATE, 7)
                                                          : addTo(c, UCAL_MONTH, 1);
    const std::optional<Date> end = moved ? calendarTime(c) : std::nullopt;
    if (!start || !end) return std::nullopt;
    return std::make_pair(*start, *end);
}

}  // namespace

std::string_view rawValue(PowerPeriod::Kind kind) { return RawNames::nameOf(periodKinds, kind); }

std::optional<PowerPeriod::Kind> powerPeriodKindFrom(std::string_view raw) { return RawNames::valueOf(periodKinds, raw); }

PowerPeriod::Interval PowerPeriod::interval(Date now, const Calendar& spec) const {
    std::unique_ptr<icu::Calendar> c = periodCalendar(spec);
    if (kind == Kind::custom) {
        const Date lower = std::min(customFrom, customTo), upper = std::max(customFrom, customTo);
        std::optional<Date> from, to;
        if (c) {
            UErrorCode status = U_ZERO_ERROR;
            c->setTime(toUDate(lower), status);
            // The lower end goes back to the start of its day and stays at the raw time if that
            // fails.
            if (U_SUCCESS(status) && toStartOfDay(*c)) from = calendarTime(*c);
            c->setTime(toUDate(upper), status);
            // One day past the start of the last day takes that whole day in. Picks of 3 May 15:00
            // and 4 May 09:00 run from 3 May 00:00 to 5 May 00:00: 172,800 s without a clock
            // change, which still gets hourly bars.
            if (U_SUCCESS(status) && toStartOfDay(*c) && addTo(*c, UCAL_DATE, 1)) to = calendarTime(*c);
        }
        const Date start = from.value_or(lower);
        const Date end = to.value_or(start);
        return {start, end, std::chrono::duration<double>(end - start).count() <= 2 * dayStep ? hourStep : dayStep};
    }
    const double step = kind == Kind::day ? hourStep : dayStep;
    Date shifted = now;
    std::optional<std::pair<Date, Date>> period;
    if (c) {
        UErrorCode status = U_ZERO_ERROR;
        c->setTime(toUDate(now), status);
        const UCalendarDateFields field = kind == Kind::day ? UCAL_DATE : kind == Kind::week ? UCAL_WEEK_OF_YEAR : UCAL_MONTH;
        // Moving comes before cutting. ICU pins a day that the target month lacks, so 31 March
        // moved back one month lands at the end of February, and the cut then yields February.
        if (U_SUCCESS(status) && addTo(*c, field, offset)) {
            shifted = calendarTime(*c).value_or(now);
        } else {
            // An offset that cannot be applied shows the period holding `now`.
            c->setTime(toUDate(now), status);
        }
        period = periodAround(*c, kind);
    }
    if (!period) return {shifted, shifted + std::chrono::seconds(86'400), step};
    return {period->first, period->second, step};
}

std::pair<Date, Date> PowerPeriod::customRange(Date now) { return {now - customDepth, now}; }

// 518,400 s is six days. As a custom range is widened to whole days, it usually covers seven
// calendar days, today included.
PowerPeriod PowerPeriod::initial(Date now) { return {Kind::day, 0, now - std::chrono::seconds(518'400), now}; }
