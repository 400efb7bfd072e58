#include "VantorCore/Disk/DiskHistory.hpp"

#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <cmath>
#include <limits>
#include <vector>

namespace DiskHistory {

namespace {

// A reading must be older than this to be compared with, in seconds.
constexpr double youngest = 3600.0;

std::int64_t difference(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return out;
}

}  // namespace

std::filesystem::path freeFile(const std::filesystem::path& storeDirectory) {
    return storeDirectory / "disk-history" / "free.json";
}

std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now) {
    return freeChange(path, days, current, now, VantorStore::directory());
}

std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now,
                                     const std::filesystem::path& storeDirectory) {
    const double nowSeconds = Clock::secondsSince1970(now);
    const double target = nowSeconds - days * 86400.0;
    const std::vector<FreePoint> points =
        VantorStore::readDocument<std::vector<FreePoint>>(freeFile(storeDirectory)).value_or(std::vector<FreePoint>{});

    const FreePoint* chosen = nullptr;
    double chosenDistance = 0;
    for (const FreePoint& point : points) {
        const double seconds = Clock::secondsSince1970(point.date);
        if (point.path != path || !(nowSeconds - seconds > youngest)) continue;
        const double distance = std::fabs(seconds - target);
        if (!chosen || distance < chosenDistance) {
            chosen = &point;
            chosenDistance = distance;
        }
    }
    if (!chosen) return std::nullopt;
    return FreeChange{difference(current, chosen->free), chosen->date};
}

}  // namespace DiskHistory
