#pragma once
// The rolling record of the last ten minutes of the machine's main figures, one point
// per snapshot, with the bytes received and sent while it was being recorded.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <optional>
#include <utility>
#include <vector>

struct VantorSnapshot;

struct MetricHistory {
    struct Point {
        Date date;
        double cpu = 0;     // fraction of the whole machine, 0 to 1
        double memory = 0;  // used fraction of total, 0 to 1
        std::optional<double> cpuCelsius;
        double netIn = 0;   // bytes per second received
        double netOut = 0;  // bytes per second sent
        std::optional<double> cpuSystem;
        std::optional<double> gpu;  // fraction 0 to 1
        double diskRead = 0;   // bytes per second
        double diskWrite = 0;  // bytes per second
        std::optional<double> watts;

        friend bool operator==(const Point&, const Point&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("date", self.date)("cpu", self.cpu)("memory", self.memory)("cpuCelsius", self.cpuCelsius)(
                "netIn", self.netIn)("netOut", self.netOut)("cpuSystem", self.cpuSystem)("gpu", self.gpu)(
                "diskRead", self.diskRead)("diskWrite", self.diskWrite)("watts", self.watts);
        }
    };

    // Seconds of points kept, measured back from the newest.
    static constexpr double window = 600;
    // An addition that follows the previous point by this many seconds or more (sleep, a
    // stopped application) adds nothing to the totals.
    static constexpr double longestGap = 60;

    std::vector<Point> points;  // oldest first, dates strictly increasing
    double totalIn = 0;         // bytes received over the recorded time
    double totalOut = 0;        // bytes sent, summed the same way

    MetricHistory() = default;
    // Appends the points one after another with the append rule, from an empty history:
    // out-of-order points are dropped, the window applied and the totals recomputed.
    explicit MetricHistory(const std::vector<Point>& points);

    // The (bytes in, bytes out) that appending `points` one by one to an empty history
    // accumulates: what a history loaded from them carries as its totals.
    static std::pair<double, double> totals(const std::vector<Point>& points);

    // The point of one snapshot: its metrics and, when it has them, its sensors.
    static Point point(const SystemMetrics& metrics, const std::optional<SensorReport>& sensors);

    // Appends the point of one snapshot.
    void add(const VantorSnapshot& snapshot);

    // Appends a point built from the metrics alone, with an optional CPU temperature and
    // an optional (bytes in, bytes out) per second.
    void add(const SystemMetrics& metrics, std::optional<double> cpuCelsius,
             std::optional<std::pair<double, double>> network);

    // The append rule. A point not later than the last one is ignored; one that follows
    // it by less than a minute adds its rates times the gap to the totals; points older
    // than the window before the new one leave the front. A point holding a number that
    // is not finite is ignored.
    void append(const Point& point);

    // Seconds from the first to the last point; 0 for fewer than two points.
    double span() const;
};
