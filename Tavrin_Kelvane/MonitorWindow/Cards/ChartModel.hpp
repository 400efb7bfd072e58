#pragma once
// What a history chart shows, decided without a screen: the unit and divisor of its
// values, the top of its value axis with the three axis labels, and each series' points
// thinned to the chart's pixel width, keeping each column's lowest and highest value.

#include "Tavrin_Kelvane/MonitorWindow/Cards/CardColor.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace Cards {

struct ChartSeries {
    std::string name;  // in the legend
    CardColor color;
    std::function<double(const MetricHistory::Point&)> value;
};

// A closed range of the value axis; only its upper bound fixes the axis top.
struct ChartDomain {
    double lower = 0;
    double upper = 100;
};

// The unit "B/s" asks the chart to scale byte rates itself.
inline constexpr const char* byteRateUnit = "B/s";

struct ChartScale {
    std::string unit;   // as shown
    double divisor = 1;
    double top = 1;     // the value axis runs from 0 to this
    std::array<std::string, 3> labels;  // at 0, half the top and the top

    bool operator==(const ChartScale&) const = default;
};

// A plotted point: x from 0 (the first point's date) to 1 (the last one's), y the value
// divided by the divisor and held within 0…top (a value that is not a number counts as 0).
struct ChartSample {
    double x = 0;
    double y = 0;
    bool operator==(const ChartSample&) const = default;
};

// The largest value over every series and point (0 without series or points).
double largestValue(const std::vector<MetricHistory::Point>& points, const std::vector<ChartSeries>& series);

ChartScale chartScale(const std::vector<MetricHistory::Point>& points, const std::vector<ChartSeries>& series,
                      const std::optional<ChartDomain>& domain, const std::string& unit);

// The points of one series on the scale, at most two per pixel column of `columns`: the
// column's lowest and highest, in time order. Fewer than two points give none.
std::vector<ChartSample> chartSamples(const std::vector<MetricHistory::Point>& points, const ChartSeries& series,
                                      const ChartScale& scale, int columns);

// One pixel column of a dense series: where its points lie on average along x, and the
// lowest and highest of their plotted values.
struct ChartColumn {
    double x = 0;
    double low = 0;
    double high = 0;
    bool operator==(const ChartColumn&) const = default;
};

// The series gathered into pixel columns, one entry per column that holds a point, in
// order; fewer than two points give none.
std::vector<ChartColumn> chartColumns(const std::vector<MetricHistory::Point>& points, const ChartSeries& series,
                                      const ChartScale& scale, int columns);

}  // namespace Cards
