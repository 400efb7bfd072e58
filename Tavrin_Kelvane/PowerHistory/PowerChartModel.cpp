/*
 * Turns a power summary into what the chart draws. The length of the first bar sets the unit and
 * the kind of mark for the whole model; then each bar becomes a mark and each outage a rule.
 */
#include "Tavrin_Kelvane/PowerHistory/PowerChartModel.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <chrono>

namespace powerChartModelFile {
namespace {

constexpr double halfDay = 43'200;
constexpr double twoDays = 172'800;

Date plusSeconds(Date d, double s) { return Clock::fromSecondsSince1970(Clock::secondsSince1970(d) + s); }

// One calendar day after `date` in the zone.
Date dayAfter(Date date, const std::string& timeZone) {
    icu::TimeZone* zone = icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(timeZone));
    // ICU answers an id it does not know with its unknown zone, so that case and the empty id both
    // take the default zone.
    if (timeZone.empty() || *zone == icu::TimeZone::getUnknown()) {
        delete zone;
        zone = icu::TimeZone::createDefault();
    }
    UErrorCode status = U_ZERO_ERROR;
    // The calendar takes ownership of the zone, which must not be deleted after this.
    icu::GregorianCalendar calendar(zone, status);
    calendar.setTime(Clock::secondsSince1970(date) * 1000.0, status);
    // Steps the calendar date instead of adding 86,400 seconds, so a day with a clock change is 23
    // or 25 hours long.
    calendar.add(UCAL_DATE, 1, status);
    const UDate next = calendar.getTime(status);
    // ICU calls do nothing once the status holds a failure, so this one check covers them all.
    if (U_FAILURE(status)) return plusSeconds(date, 86'400);
    return Clock::fromSecondsSince1970(next / 1000.0);
}

}  // namespace
}  // namespace powerChartModelFile

using namespace powerChartModelFile;

PowerChartModel PowerChartModel::of(const PowerSummary& s, PowerMeasure measure, const std::string& timeZone) {
    PowerChartModel m;
    m.from = s.from;
    m.to = s.to;
    // Bars of 3,600 seconds give watt-hours, bars of 86,400 kilowatt-hours; 604,800 also counts as
    // weekly. Without bars both flags stay false.
    const bool wattHours = !s.bars.empty() && s.bars.front().length < halfDay;
    m.unit = wattHours ? "Вт·ч" : "кВт·ч";
    m.weekly = !s.bars.empty() && s.bars.front().length > twoDays;
    for (const PowerSummary::Bar& b : s.bars) {
        Mark mark;
        auto found = b.wh.find(measure);
        // A bar without this measure counts as 0. 2,000 Wh stays 2,000 in an hourly chart and
        // becomes 2 in the others.
        mark.value = (found == b.wh.end() ? 0 : found->second) / (wattHours ? 1 : 1000);
        mark.pale = b.coverage < 0.5;
        mark.from = b.start;
        if (m.weekly) mark.to = plusSeconds(b.start, 0.9 * b.length);
        else mark.to = wattHours ? plusSeconds(b.start, 3600) : dayAfter(b.start, timeZone);
        m.top = std::max(m.top, mark.value);
        m.marks.push_back(mark);
    }
    // An outage that began before the period is drawn at its left edge.
    for (const PowerOutage& o : s.outages) m.rules.push_back(std::max(o.start, s.from));
    return m;
}
