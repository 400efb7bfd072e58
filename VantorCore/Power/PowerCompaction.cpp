/*
 * Thins out old day files: fine buckets become hourly ones and days past retention are deleted.
 * save() calls compact() after writing the dirty days, and compact() passes each fine day through
 * coarse(). A day that fails to load or write is left out of compacted_, so a later pass tries it
 * again.
 */
#include "VantorCore/Power/PowerHistory.hpp"

#include "VantorCore/Power/PowerDayKey.hpp"
#include "VantorCore/Power/PowerListFile.hpp"

#include <algorithm>
#include <cmath>
#include <system_error>

namespace powerCompactionFile {
namespace {

constexpr double daySeconds = 86'400;
constexpr std::int64_t hourly = 3600;

}  // namespace
}  // namespace powerCompactionFile

using namespace powerCompactionFile;

std::vector<PowerBucket> PowerHistory::coarse(const std::vector<PowerBucket>& buckets, std::int64_t length) {
    std::map<double, PowerBucket> groups;
    const double size = static_cast<double>(length);
    for (const PowerBucket& b : buckets) {
        // Rounds down to a multiple of length: with 3600, a start of 7500 falls into the group at
        // 7200. The map keeps the groups sorted by start.
        const double start = std::floor(Clock::secondsSince1970(b.start) / size) * size;
        auto [group, fresh] = groups.try_emplace(start);
        if (fresh) group->second = PowerBucket(Clock::fromSecondsSince1970(start), length);
        group->second.add(b);
    }
    std::vector<PowerBucket> merged;
    merged.reserve(groups.size());
    for (auto& [start, b] : groups) merged.push_back(std::move(b));
    return merged;
}

void PowerHistory::compact(Date now) {
    std::error_code error;
    std::filesystem::directory_iterator names(directory_ / "days", error);
    if (error) return;
    // Names are gathered first because the loop below deletes and rewrites files in this same
    // folder.
    std::vector<std::string> found;
    for (const auto& entry : names) found.push_back(entry.path().filename().string());
    for (const std::string& name : found) {
        if (name.size() < 5 || name.compare(name.size() - 5, 5, ".json") != 0) continue;
        const std::string key = name.substr(0, name.size() - 5);
        const std::optional<Date> day = PowerDayKey::parse(key);
        if (!day) continue;
        // Age counts from the day's first midnight, so fineDays + 1 means that even its last
        // moment is more than 31 days back.
        const double age = Clock::secondsBetween(*day, now) / daySeconds;
        const Path file = dayFile(directory_, key);
        if (age > keepDays) {
            Files::remove(file);
        } else if (age > fineDays + 1 && !compacted_.contains(key)) {
            // The next save would write this day's list from memory over the merged file, so it
            // waits until it is no longer dirty.
            if (dirty_.contains(key)) continue;
            std::optional<std::vector<PowerBucket>> buckets = PowerListFile::load<PowerBucket>(file, now);
            if (!buckets) continue;
            // A day that is already hourly is not rewritten, only remembered so that later passes
            // need not load it.
            const bool fine = std::any_of(buckets->begin(), buckets->end(), [](const PowerBucket& b) { return b.length < hourly; });
            if (fine && !PowerListFile::write(coarse(*buckets, hourly), file)) continue;
            compacted_.insert(key);
        }
    }
}
