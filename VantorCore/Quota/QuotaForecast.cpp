#include "VantorCore/Quota/AIQuotaHistory.hpp"

#include <algorithm>
#include <cmath>

namespace AIQuotaHistory {

namespace {

constexpr double samePeriod = 600;        // reset times this close belong to one period
constexpr double freshest = 3600;         // the newest point must be younger than this
constexpr double weekSpan = 7200;         // the shortest series for a weekly window
constexpr double fiveHourSpan = 1200;     // and for a five-hour one
constexpr int smallestDrop = 2;           // percentage points

}  // namespace

std::optional<Forecast> forecast(const AIQuota::Window& window, const std::string& provider,
                                 const std::vector<Point>& points, Date now) {
    if (!window.resets || *window.resets <= now) return std::nullopt;
    std::vector<Point> period = series(key(provider, window), points);
    std::erase_if(period, [&](const Point& point) {
        return !point.resets || std::abs(Clock::secondsBetween(*window.resets, *point.resets)) >= samePeriod;
    });
    if (period.empty()) return std::nullopt;
    const Point& first = period.front();
    const Point& last = period.back();
    if (Clock::secondsBetween(last.at, now) >= freshest) return std::nullopt;
    const double span = Clock::secondsBetween(first.at, last.at);
    const int drop = first.remaining - last.remaining;
    const double shortest = window.kind == AIQuota::Window::Kind::week ? weekSpan : fiveHourSpan;
    if (span < shortest || drop < smallestDrop) return std::nullopt;
    const double rate = drop / span;
    // Compared in seconds from the last reading, so no pace, however slow, overflows a date.
    const double untilEmpty = last.remaining / rate;
    if (untilEmpty < Clock::secondsBetween(last.at, *window.resets)) {
        const Date runsOut = last.at + std::chrono::duration_cast<Date::duration>(std::chrono::duration<double>(std::max(untilEmpty, 0.0)));
        return Forecast::runsOut(std::max(runsOut, now));
    }
    return Forecast::lasts();
}

}  // namespace AIQuotaHistory
