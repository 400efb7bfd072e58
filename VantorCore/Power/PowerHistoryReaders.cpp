/*
 * Finds the history's files and reads buckets and outages for a period. The static readers need no
 * recorder: they read the files afresh on each call and change nothing. A recorder's own buckets()
 * goes the same way but passes its loaded days, so what is not yet saved shows up as well. The
 * mutex guards just the folder override.
 */
#include "VantorCore/Power/PowerHistory.hpp"

#include "VantorCore/Power/PowerDayKey.hpp"
#include "VantorCore/Power/PowerListFile.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <chrono>
#include <mutex>

namespace powerHistoryReadersFile {
namespace {

std::mutex overrideLock;
// The folder is created at the first call; both callers hold overrideLock while they use the
// reference.
std::optional<std::filesystem::path>& overrideFolder() {
    static std::optional<std::filesystem::path> folder;
    return folder;
}

}  // namespace
}  // namespace powerHistoryReadersFile

using namespace powerHistoryReadersFile;

void PowerHistory::setDirectoryOverride(std::optional<Path> folder) {
    std::lock_guard lock(overrideLock);
    overrideFolder() = std::move(folder);
}

std::optional<PowerHistory::Path> PowerHistory::directoryOverride() {
    std::lock_guard lock(overrideLock);
    return overrideFolder();
}

PowerHistory::Path PowerHistory::defaultDirectory() {
    if (std::optional<Path> folder = directoryOverride()) return *folder;
    return VantorStore::directory() / "power";
}

PowerHistory::Path PowerHistory::dayFile(const Path& directory, const std::string& key) {
    return directory / "days" / (key + ".json");
}

PowerHistory::Path PowerHistory::outageFile(const Path& directory) { return directory / "outages.json"; }

std::vector<PowerBucket> PowerHistory::buckets(Date from, Date to) const { return buckets(from, to, directory_, days_); }

std::vector<PowerBucket> PowerHistory::buckets(Date from, Date to, const Path& directory,
                                               const std::map<std::string, std::vector<PowerBucket>>& unsaved) {
    using namespace std::chrono;
    // Limits how many day files one call can open, however early from lies.
    const Date lower = std::max(from, to - duration_cast<Date::duration>(duration<double>(longest)));
    std::vector<PowerBucket> found;
    // Starts at the midnight before lower, because buckets later in that day can still belong to
    // the period.
    for (Date day = floor<days>(lower); day < to; day += days(1)) {
        const std::string key = PowerDayKey::of(day);
        auto given = unsaved.find(key);
        std::vector<PowerBucket> read;
        // A loaded day replaces its file entirely, since it already includes the file's buckets;
        // adding both would count them twice. The reference points at either list without a copy.
        const std::vector<PowerBucket>& list = given != unsaved.end() ? given->second : (read = PowerListFile::peek<PowerBucket>(dayFile(directory, key)));
        // The start alone decides: with from at 10:20, an hourly bucket starting at 10:00 is left
        // out although it reaches into the period.
        for (const PowerBucket& b : list)
            if (lower <= b.start && b.start < to) found.push_back(b);
    }
    return found;
}

std::optional<Date> PowerHistory::effectiveEnd(const PowerOutage& outage, Date now) {
    if (outage.end) return outage.end;
    // Last seen 601 seconds ago, an open outage ended at that moment; at 600 it still goes on.
    if (Clock::secondsBetween(outage.lastSeen, now) > staleAfter) return outage.lastSeen;
    return std::nullopt;
}

std::vector<PowerOutage> PowerHistory::outages(Date from, Date to, Date now, const Path& directory) {
    std::vector<PowerOutage> kept;
    for (PowerOutage& o : PowerListFile::peek<PowerOutage>(outageFile(directory))) {
        const std::optional<Date> end = effectiveEnd(o, now);
        // An outage that ended exactly at from is left out. Those kept are returned as stored, so
        // a stale one still has no end and callers need effectiveEnd() for it.
        if (o.start < to && (!end || *end > from)) kept.push_back(std::move(o));
    }
    return kept;
}
