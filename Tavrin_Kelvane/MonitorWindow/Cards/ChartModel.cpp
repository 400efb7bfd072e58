/*
 * Works out a chart's axis and reduces its points to what a given pixel width can show.
 * chartScale() comes first, since its divisor and top decide where chartSamples() and
 * chartColumns() place each value. Both of these walk the points once and close a column when the
 * next point falls into another, so the points must be in date order.
 */
#include "Tavrin_Kelvane/MonitorWindow/Cards/ChartModel.hpp"

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardUtilities.hpp"

#include <algorithm>
#include <cmath>

namespace Cards {

namespace {

constexpr double mebibyte = 1048576;
constexpr double kibibyte = 1024;

double plotted(double value, const ChartScale& scale) {
    const double y = value / scale.divisor;
    // Positive infinity passes this test and is then clamped to the top of the axis.
    if (!std::isfinite(y) && !(y > 0)) return 0;  // NaN and −∞
    return std::clamp(y, 0.0, scale.top);
}

}  // namespace

double largestValue(const std::vector<MetricHistory::Point>& points, const std::vector<ChartSeries>& series) {
    double largest = 0;
    bool any = false;
    for (const ChartSeries& s : series) {
        for (const MetricHistory::Point& point : points) {
            const double value = s.value(point);
            if (std::isnan(value)) continue;
            // The first value replaces the starting 0, so a series of negative values alone yields
            // its true maximum.
            largest = any ? std::max(largest, value) : value;
            any = true;
        }
    }
    return largest;
}

ChartScale chartScale(const std::vector<MetricHistory::Point>& points, const std::vector<ChartSeries>& series,
                      const std::optional<ChartDomain>& domain, const std::string& unit) {
    ChartScale scale;
    const double largest = largestValue(points, series);
    scale.unit = unit;
    if (unit == byteRateUnit) {
        // One unit serves all the series, chosen by the largest value. A peak of 2 MiB/s gives the
        // divisor 1048576, a top of 2.2 and the labels 0.0, 1.1 and 2.2.
        const bool megabytes = largest >= mebibyte;
        scale.unit = megabytes ? "МБ/с" : "КБ/с";
        scale.divisor = megabytes ? mebibyte : kibibyte;
    }
    if (domain) {
        scale.top = domain->upper;
    } else {
        const double top = largest / scale.divisor * 1.1;
        // The tenth added on top keeps the peak off the upper edge, and the floor of 1 keeps a
        // flat zero series from collapsing the axis.
        scale.top = top >= 1 ? top : 1;  // NaN fails the comparison too
    }
    // Catches an infinite peak and a domain whose upper bound is zero or negative; plotted()
    // clamps to this top, so it must be positive.
    if (!std::isfinite(scale.top) || scale.top <= 0) scale.top = 1;
    const int digits = scale.top >= 10 ? 0 : 1;
    scale.labels = {fixedText(0, digits), fixedText(scale.top / 2, digits), fixedText(scale.top, digits)};
    return scale;
}

std::vector<ChartSample> chartSamples(const std::vector<MetricHistory::Point>& points, const ChartSeries& series,
                                      const ChartScale& scale, int columns) {
    std::vector<ChartSample> samples;
    if (points.size() < 2) return samples;
    const double first = Clock::secondsSince1970(points.front().date);
    // The tiny minimum avoids a division by zero when all points share one date; they then all sit
    // at x = 0.
    const double span = std::max(Clock::secondsSince1970(points.back().date) - first, 1e-9);
    columns = std::max(columns, 1);
    samples.reserve(std::min<std::size_t>(points.size(), static_cast<std::size_t>(columns) * 2));
    int column = -1;
    ChartSample low, high;  // the current column's extremes
    bool twoPoints = false;
    auto flush = [&] {
        if (column < 0) return;
        if (!twoPoints) { samples.push_back(low); return; }
        if (low.x <= high.x) samples.insert(samples.end(), {low, high});
        else samples.insert(samples.end(), {high, low});
    };
    for (const MetricHistory::Point& point : points) {
        const ChartSample sample{std::clamp((Clock::secondsSince1970(point.date) - first) / span, 0.0, 1.0),
                                 plotted(series.value(point), scale)};
        // The last point has x = 1, which would give an index one past the end: with 300 columns,
        // 300 is pulled back to 299.
        const int at = std::min(static_cast<int>(sample.x * columns), columns - 1);
        if (at != column) {
            flush();
            column = at;
            low = high = sample;
            twoPoints = false;
            continue;
        }
        if (!twoPoints) {
            twoPoints = true;
            // The second point always fills one of the two places, even at an equal height, so a
            // flat column still keeps two samples apart in time.
            if (sample.y < low.y) low = sample; else high = sample;
            continue;
        }
        if (sample.y < low.y) low = sample;
        else if (sample.y > high.y) high = sample;
    }
    // The loop emits a column only when the next one starts, so the last is still pending here.
    flush();
    return samples;
}

std::vector<ChartColumn> chartColumns(const std::vector<MetricHistory::Point>& points, const ChartSeries& series,
                                      const ChartScale& scale, int columns) {
    std::vector<ChartColumn> out;
    if (points.size() < 2) return out;
    const double first = Clock::secondsSince1970(points.front().date);
    const double span = std::max(Clock::secondsSince1970(points.back().date) - first, 1e-9);
    columns = std::max(columns, 1);
    int column = -1;
    double sumX = 0;
    int count = 0;
    for (const MetricHistory::Point& point : points) {
        const double x = std::clamp((Clock::secondsSince1970(point.date) - first) / span, 0.0, 1.0);
        const double y = plotted(series.value(point), scale);
        const int at = std::min(static_cast<int>(x * columns), columns - 1);
        if (at != column) {
            // The finished column swaps its provisional x for the average of its points. `count`
            // is 0 only before the first column.
            if (count) out.back().x = sumX / count;
            column = at;
            out.push_back({x, y, y});
            sumX = 0;
            count = 0;
        }
        sumX += x;
        ++count;
        out.back().low = std::min(out.back().low, y);
        out.back().high = std::max(out.back().high, y);
    }
    if (count) out.back().x = sumX / count;
    return out;
}

}  // namespace Cards
