/*
 * Keeps the history file and cuts single series out of it. record loads the whole list, appends
 * new points, drops expired ones and writes the list back; series gives the forecast one window's
 * points in time order.
 */
#include "VantorCore/Quota/AIQuotaHistory.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

namespace AIQuotaHistory {

fs::path url() { return VantorStore::directory() / "quota-history.json"; }

std::string key(const std::string& provider, const AIQuota::Window& window) { return provider + "|" + window.id(); }

std::vector<Point> load(const fs::path& file) {
    return VantorStore::readDocument<std::vector<Point>>(file).value_or(std::vector<Point>{});
}

void record(const AIQuota::Provider& provider, Date now, const fs::path& file) {
    // A failed reading carries the windows of the previous one, which must not be recorded as new
    // points.
    if (provider.error || !provider.readAt) return;
    std::vector<Point> points = VantorStore::readDocumentForChange<std::vector<Point>>(file).value_or(std::vector<Point>{});
    const std::size_t oldCount = points.size();
    for (const AIQuota::Window& window : provider.windows) {
        const std::string windowKey = key(provider.id, window);
        // Searched from the back for the window's last stored point. Recording the same reading
        // twice adds nothing, which matters for Codex, whose log time can stay the same between
        // reads.
        const auto last = std::find_if(points.rbegin(), points.rend(),
                                       [&](const Point& point) { return point.key == windowKey; });
        if (last != points.rend() && last->at >= *provider.readAt) continue;
        points.push_back(Point{windowKey, *provider.readAt, window.remaining, window.resets});
    }
    const std::size_t grown = points.size();
    std::erase_if(points, [&](const Point& point) { return Clock::secondsBetween(point.at, now) >= keptFor; });
    // The size alone is not enough: 10 points, one added and one dropped, are 10 again but must be
    // written.
    if (points.size() != oldCount || grown != oldCount) writeJSON(points, file);
}

std::vector<Point> series(const std::string& seriesKey, const std::vector<Point>& points) {
    std::vector<Point> out;
    std::copy_if(points.begin(), points.end(), std::back_inserter(out),
                 [&](const Point& point) { return point.key == seriesKey; });
    std::stable_sort(out.begin(), out.end(), [](const Point& a, const Point& b) { return a.at < b.at; });
    return out;
}

}  // namespace AIQuotaHistory
