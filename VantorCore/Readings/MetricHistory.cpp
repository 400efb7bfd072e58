#include "VantorCore/Readings/MetricHistory.hpp"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace {

double usedFraction(const SystemMetrics::Memory& memory) {
    return static_cast<double>(memory.usedBytes) / static_cast<double>(memory.totalBytes == 0 ? 1 : memory.totalBytes);
}

MetricHistory::Point fromMetrics(const SystemMetrics& metrics) {
    MetricHistory::Point p;
    p.date = metrics.timestamp;
    p.cpu = metrics.cpu.usage;
    p.memory = usedFraction(metrics.memory);
    p.cpuSystem = metrics.cpu.system;
    return p;
}

double gapSeconds(Date from, Date to) { return std::chrono::duration<double>(to - from).count(); }

bool finite(const std::optional<double>& v) { return !v || std::isfinite(*v); }

bool allFinite(const MetricHistory::Point& p) {
    return std::isfinite(p.cpu) && std::isfinite(p.memory) && finite(p.cpuCelsius) && std::isfinite(p.netIn) &&
           std::isfinite(p.netOut) && finite(p.cpuSystem) && finite(p.gpu) && std::isfinite(p.diskRead) &&
           std::isfinite(p.diskWrite) && finite(p.watts);
}

}  // namespace

MetricHistory::MetricHistory(const std::vector<Point>& points) {
    for (const Point& p : points) append(p);
}

std::pair<double, double> MetricHistory::totals(const std::vector<Point>& points) {
    const MetricHistory history(points);
    return {history.totalIn, history.totalOut};
}

MetricHistory::Point MetricHistory::point(const SystemMetrics& metrics, const std::optional<SensorReport>& sensors) {
    Point p = fromMetrics(metrics);
    if (sensors) {
        p.cpuCelsius = sensors->cpuCelsius;
        p.netIn = sensors->networkInBytesPerSec;
        p.netOut = sensors->networkOutBytesPerSec;
        if (sensors->gpuPercent) p.gpu = *sensors->gpuPercent / 100.0;
        p.diskRead = sensors->diskReadBytesPerSec;
        p.diskWrite = sensors->diskWriteBytesPerSec;
        p.watts = sensors->systemWatts;
    }
    return p;
}

void MetricHistory::add(const SystemMetrics& metrics, std::optional<double> cpuCelsius,
                        std::optional<std::pair<double, double>> network) {
    Point p = fromMetrics(metrics);
    p.cpuCelsius = cpuCelsius;
    if (network) {
        p.netIn = network->first;
        p.netOut = network->second;
    }
    append(p);
}

void MetricHistory::append(const Point& point) {
    // A point the store could not write would keep every save of the history back until
    // it left the window, and its rates would spoil the totals for good.
    if (!allFinite(point)) return;
    if (!points.empty()) {
        const Point& last = points.back();
        if (point.date <= last.date) return;
        double gap = gapSeconds(last.date, point.date);
        if (gap < longestGap) {
            totalIn += point.netIn * gap;
            totalOut += point.netOut * gap;
        }
    }
    points.push_back(point);
    Date cutoff = point.date - std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(window));
    auto firstKept = std::find_if(points.begin(), points.end(), [&](const Point& p) { return p.date >= cutoff; });
    points.erase(points.begin(), firstKept);
}

double MetricHistory::span() const {
    if (points.size() < 2) return 0;
    return gapSeconds(points.front().date, points.back().date);
}
