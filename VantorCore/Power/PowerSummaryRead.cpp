/*
 * Builds the power summary of a time span from stored buckets and outages. read limits the span to
 * PowerHistory::longest, settles the bar step and the calendar, loads the data and hands it to
 * make. make goes over the buckets twice: first for the totals, which also decide the measure that
 * coverage is judged by, then to spread their energy over the bars.
 */
#include "VantorCore/Power/PowerSummary.hpp"

#include "VantorCore/Power/PowerHistory.hpp"

#include <unicode/gregocal.h>
#include <unicode/timezone.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <memory>

namespace powerSummaryReadFile {
namespace {

constexpr double barWeek = 604'800;
constexpr double barDay = 86'400;
constexpr int mostBars = 100;
constexpr double shortestStep = 300;
constexpr double finestAsked = 60;

// A missing zone name, or one ICU does not know, gives the system's default zone.
std::unique_ptr<icu::Calendar> gregorianIn(const std::optional<std::string>& timeZone) {
    std::unique_ptr<icu::TimeZone> zone;
    if (timeZone) zone.reset(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(*timeZone)));
    if (!zone || *zone == icu::TimeZone::getUnknown()) zone.reset(icu::TimeZone::createDefault());
    UErrorCode status = U_ZERO_ERROR;
    auto calendar = std::make_unique<icu::GregorianCalendar>(zone.release(), status);
    if (U_FAILURE(status)) return nullptr;
    return calendar;
}

// The bar step actually used for a span: at least 5 minutes, and whole weeks when the
// asked step would give more than 100 bars.
double widened(double asked, double span) {
    if (!(asked >= 0)) asked = 0;
    const double bars = span / std::max(asked, finestAsked);
    if (bars <= mostBars) return std::max(asked, shortestStep);
    // 800 days in daily bars would be 800 bars: 69,120,000 s / 100 is 1.14 weeks, rounded up to 2,
    // which leaves about 58 bars.
    return std::max(1.0, std::ceil(span / mostBars / barWeek)) * barWeek;
}

// Midnight of the day holding `at`, moved on by `days` days, in the calendar; nothing
// when the calendar cannot tell.
std::optional<double> daysOn(icu::Calendar& calendar, double at, long days) {
    UErrorCode status = U_ZERO_ERROR;
    calendar.setTime(at * 1000.0, status);
    const int32_t y = calendar.get(UCAL_EXTENDED_YEAR, status), m = calendar.get(UCAL_MONTH, status),
                  d = calendar.get(UCAL_DATE, status);
    if (U_FAILURE(status) || days > INT32_MAX) return std::nullopt;
    // Clearing drops the time of day, so the three fields set next mean local midnight. Adding
    // dates instead of 86,400 s keeps it midnight when a clock change makes a day 23 or 25 hours
    // long.
    calendar.clear();
    calendar.set(UCAL_EXTENDED_YEAR, y);
    calendar.set(UCAL_MONTH, m);
    calendar.set(UCAL_DATE, d);
    calendar.add(UCAL_DATE, static_cast<int32_t>(days), status);
    const UDate next = calendar.getTime(status);
    if (U_FAILURE(status)) return std::nullopt;
    return next / 1000.0;
}

// The first bar starts at `from` itself, later day bars at midnights: from Monday 12:00 with a
// one-day step, the first lasts 12 hours. The step must be positive or the loop would not end.
std::vector<double> barStarts(double from, double to, double step, icu::Calendar* calendar) {
    std::vector<double> starts;
    for (double cursor = from; cursor < to;) {
        starts.push_back(cursor);
        std::optional<double> next;
        if (step >= barDay && calendar) next = daysOn(*calendar, cursor, std::max(1L, std::lround(step / barDay)));
        // A calendar answer that is absent or does not move forward gives way to the plain step.
        if (!next || *next <= cursor) next = cursor + step;
        cursor = *next;
    }
    return starts;
}

struct Sum {
    double wh = 0;
    double seconds = 0;
    double maxW = 0;
    bool estimated = false;
};

}  // namespace
}  // namespace powerSummaryReadFile

using namespace powerSummaryReadFile;

PowerSummary PowerSummary::read(Date from, Date to, double step, const std::optional<std::string>& timeZone, Date now,
                                const std::filesystem::path& directory) {
    using namespace std::chrono;
    Date start = std::max(from, to - duration_cast<Date::duration>(duration<double>(PowerHistory::longest)));
    if (start >= to) start = to;
    const double span = Clock::secondsBetween(start, to);
    const double used = widened(step, span);
    const std::vector<PowerBucket> buckets = PowerHistory::buckets(start, to, directory);
    const std::vector<PowerOutage> outages = PowerHistory::outages(start, to, now, directory);
    std::unique_ptr<icu::Calendar> calendar = gregorianIn(timeZone);
    if (!calendar) {
        UErrorCode status = U_ZERO_ERROR;
        calendar = std::make_unique<icu::GregorianCalendar>(status);
    }
    return make(buckets, outages, start, to, now, used, *calendar);
}

PowerSummary PowerSummary::make(const std::vector<PowerBucket>& buckets, const std::vector<PowerOutage>& outages, Date from,
                                Date to, Date now, double step, const icu::Calendar& calendar) {
    PowerSummary s;
    s.from = from;
    s.to = to;
    const double from70 = Clock::secondsSince1970(from), to70 = Clock::secondsSince1970(to), now70 = Clock::secondsSince1970(now);

    std::array<Sum, 3> sums{};
    for (const PowerBucket& b : buckets) {
        for (PowerMeasure m : allPowerMeasures) {
            const std::optional<PowerBucket::Meter>& meter = b.meter(m);
            if (!meter) continue;
            Sum& sum = sums[static_cast<size_t>(m)];
            sum.wh += meter->wh;
            sum.seconds += meter->seconds;
            sum.maxW = std::max(sum.maxW, meter->maxW);
        }
        if (b.upsEstimated == true) sums[static_cast<size_t>(PowerMeasure::ups)].estimated = true;
        s.covered += b.covered;
    }

    // A step of zero, below zero or NaN becomes the span's length, at least 1 s, as barStarts
    // needs.
    if (!(step > 0)) step = std::max(1.0, to70 - from70);
    // daysOn sets the calendar's time, so it works on a copy and the caller's stays unchanged.
    std::unique_ptr<icu::Calendar> own(calendar.clone());
    const std::vector<double> starts = barStarts(from70, to70, step, own.get());
    std::vector<double> barCovered(starts.size(), 0);
    for (size_t i = 0; i < starts.size(); ++i) {
        Bar bar;
        bar.start = Clock::fromSecondsSince1970(starts[i]);
        bar.length = (i + 1 < starts.size() ? starts[i + 1] : to70) - starts[i];
        s.bars.push_back(std::move(bar));
    }

    // Coverage is judged by one measure, the first of these with metered time. Adding the seconds
    // of several meters would count the same minutes more than once.
    std::optional<PowerMeasure> mainMeasure;
    for (PowerMeasure m : {PowerMeasure::ups, PowerMeasure::charger, PowerMeasure::mac})
        if (!mainMeasure && sums[static_cast<size_t>(m)].seconds > 0) mainMeasure = m;

    for (const PowerBucket& b : buckets) {
        const double at = Clock::secondsSince1970(b.start);
        // The bar is the last one starting at or before the bucket: with starts 0, 300 and 600, a
        // bucket at 300 goes whole to index 1.
        auto after = std::upper_bound(starts.begin(), starts.end(), at);
        if (after == starts.begin()) continue;
        const size_t i = static_cast<size_t>(after - starts.begin()) - 1;
        if (mainMeasure) {
            if (const auto& meter = b.meter(*mainMeasure)) barCovered[i] += meter->seconds;
        } else {
            barCovered[i] += b.covered;
        }
        for (PowerMeasure m : allPowerMeasures)
            if (const auto& meter = b.meter(m)) s.bars[i].wh[m] += meter->wh;
    }
    for (size_t i = 0; i < s.bars.size(); ++i) {
        // Only the part of the bar before `now` counts: 900 s metered in an hour bar that began
        // 1,800 s ago gives 0.5. A future bar gets 0.
        const double passed = std::min(starts[i] + s.bars[i].length, now70) - starts[i];
        s.bars[i].coverage = passed > 0 ? std::min(1.0, barCovered[i] / passed) : 0;
    }

    for (PowerMeasure m : allPowerMeasures) {
        const Sum& sum = sums[static_cast<size_t>(m)];
        if (!(sum.seconds > 0)) continue;
        // Average power is taken over metered seconds, not elapsed ones: 50 Wh in 1,800 s is 100
        // W.
        s.totals.push_back(Total{m, sum.wh / 1000, sum.seconds, sum.wh * 3600 / sum.seconds, sum.maxW,
                                 m == PowerMeasure::ups && sum.estimated});
    }
    s.elapsed = std::max(0.0, std::min(to70, now70) - from70);

    for (const PowerOutage& o : outages) {
        // An outage without an effective end counts as reaching past the span; one ending exactly
        // at `from` is left out.
        const std::optional<Date> end = PowerHistory::effectiveEnd(o, now);
        if (o.start < to && (!end || *end > from)) s.outages.push_back(o);
    }
    std::stable_sort(s.outages.begin(), s.outages.end(), [](const PowerOutage& a, const PowerOutage& b) { return a.start > b.start; });
    return s;
}
