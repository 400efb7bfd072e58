/*
 * Keeps two kinds of history as JSON lists, free space and folder sizes, and picks from them the
 * reading to compare with. Both record functions go through change, which holds the lock over
 * reading, editing and writing; the edits append the new entry and drop expired ones. The readers
 * take no lock: they load the list, filter it by age and let closest choose. The short overloads
 * pass on the data directory of this process.
 */
#include "VantorCore/Disk/DiskHistory.hpp"

#include "Platform/FileLock.hpp"
#include "VantorCore/Store/Documents.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <cmath>
#include <ctime>
#include <limits>

namespace DiskHistory {

namespace fs = std::filesystem;

namespace {

// A reading must be older than this to be compared with, in seconds.
constexpr double youngest = 3600.0;
constexpr double freeKept = 2'592'000;       // 30 days
constexpr double snapshotKept = 2'678'400;   // 31 days
// The age a baseline should have; closest measures from it, and baselineYoungest only bars
// snapshots that are too new.
constexpr double baselineAge = 604'800;      // a week
constexpr double baselineYoungest = 72'000;  // 20 hours
constexpr std::size_t mostSnapshots = 40;
constexpr std::int64_t snapshotFloor = 52'428'800;  // 50 MiB
constexpr int snapshotDepth = 10;

// Subtracts and stops at the limits of the type on overflow: 5 minus the smallest int64 gives the
// largest. Overflow with a negative `b` can only go upwards, with any other `b` only downwards.
std::int64_t difference(std::int64_t a, std::int64_t b) {
    std::int64_t out = 0;
    if (__builtin_sub_overflow(a, b, &out)) {
        return b < 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    }
    return out;
}

double age(Date date, Date now) { return Clock::secondsBetween(date, now); }

// A read-modify-write of one history file under its lock: what cannot be read is set
// aside first, so the write that follows does not destroy it.
template <class T, class Change> void change(const fs::path& file, Change&& edit) {
    try {
        fs::path lockFile = file;
        // Appends to the file name without a separator: free.json is locked through
        // free.json.lock.
        lockFile += ".lock";
        // Taken before the read and held to the end of the try block; otherwise two writers could
        // start from the same list and one would lose its entry.
        Files::FileLock lock = Files::FileLock::acquire(lockFile);
        std::vector<T> list;
        // A missing file starts an empty list. One that exists but cannot be read or decoded is
        // set aside and also starts an empty one.
        if (std::optional<std::string> bytes = Files::read(file)) {
            if (auto decoded = Json::fromJson<std::vector<T>>(*bytes, Json::Form::store)) {
                list = std::move(*decoded);
            } else {
                VantorStore::setAside(file);
            }
        } else if (Files::exists(file)) {
            VantorStore::setAside(file);
        }
        edit(list);
        writeJSON(list, file);
    } catch (const Files::FileError&) {
        // Without its lock file the history cannot be written either.
    }
}

// Compares calendar days in local time: 23:59 and 00:01 are different days though two minutes
// apart.
bool sameDay(Date a, Date b) {
    const std::time_t ta = std::chrono::system_clock::to_time_t(a), tb = std::chrono::system_clock::to_time_t(b);
    std::tm la{}, lb{};
    localtime_r(&ta, &la);
    localtime_r(&tb, &lb);
    return la.tm_year == lb.tm_year && la.tm_yday == lb.tm_yday;
}

// Of `candidates` (in file order) the one whose date is closest to `target`, the earliest
// of equally close ones.
template <class T> const T* closest(const std::vector<const T*>& candidates, double target) {
    const T* chosen = nullptr;
    double chosenDistance = 0;
    for (const T* c : candidates) {
        const double distance = std::fabs(Clock::secondsSince1970(c->date) - target);
        // The strict comparison keeps the earlier of two equally close ones.
        if (!chosen || distance < chosenDistance) {
            chosen = c;
            chosenDistance = distance;
        }
    }
    return chosen;
}

// Snapshots written before the system part got this system's own path name it "/System":
// that size is read as the system part's, so the part is not taken for new growth.
void renameOldSystemEntry(std::vector<Snapshot>& list) {
    for (Snapshot& s : list) {
        auto old = s.sizes.find("/System");
        if (old == s.sizes.end()) continue;
        // An entry already under the new name wins. Inserting into a map leaves `old` valid, so it
        // can still be erased afterwards.
        s.sizes.try_emplace(std::string(DiskUsage::systemEntryPath), old->second);
        s.sizes.erase(old);
    }
}

}  // namespace

fs::path freeFile(const fs::path& storeDirectory) { return storeDirectory / "disk-history" / "free.json"; }

std::string fileName(const std::string& volume) {
    if (volume == "/") return "startup";
    std::string name = volume;
    for (char& c : name) {
        // "/mnt/data" becomes "_mnt_data". With its slashes it would be an absolute path, and
        // joining that to the store directory would discard the directory.
        if (c == '/') c = '_';
    }
    return name;
}

fs::path snapshotFile(const std::string& volume, const fs::path& storeDirectory) {
    return storeDirectory / "disk-history" / (fileName(volume) + ".json");
}

void recordFree(const std::vector<std::pair<std::string, std::int64_t>>& volumes, Date now) {
    recordFree(volumes, now, VantorStore::directory());
}

void recordFree(const std::vector<std::pair<std::string, std::int64_t>>& volumes, Date now,
                const fs::path& storeDirectory) {
    change<FreePoint>(freeFile(storeDirectory), [&](std::vector<FreePoint>& points) {
        for (const auto& [path, free] : volumes) {
            // Searches from the end for the newest entry of this volume. Points added in this same
            // call are found too, so a path given twice is recorded once.
            auto last = std::find_if(points.rbegin(), points.rend(), [&](const FreePoint& p) { return p.path == path; });
            if (last != points.rend() && age(last->date, now) < youngest) continue;
            points.push_back(FreePoint{now, path, free});
        }
        // Clears expired points of all volumes, also of those not in this call.
        std::erase_if(points, [&](const FreePoint& p) { return !(age(p.date, now) < freeKept); });
    });
}

std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now) {
    return freeChange(path, days, current, now, VantorStore::directory());
}

// The candidates point into `points`, which must outlive the choice. With 7 days asked and
// readings 2, 6 and 15 days old, the distances are 5, 1 and 8 days, so the 6-day one is used.
std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now,
                                     const fs::path& storeDirectory) {
    const std::vector<FreePoint> points =
        VantorStore::readDocument<std::vector<FreePoint>>(freeFile(storeDirectory)).value_or(std::vector<FreePoint>{});
    std::vector<const FreePoint*> candidates;
    for (const FreePoint& point : points) {
        if (point.path == path && age(point.date, now) > youngest) candidates.push_back(&point);
    }
    const FreePoint* chosen = closest(candidates, Clock::secondsSince1970(now) - days * 86400.0);
    if (!chosen) return std::nullopt;
    return FreeChange{difference(current, chosen->free), chosen->date};
}

std::vector<Snapshot> snapshots(const std::string& volume) { return snapshots(volume, VantorStore::directory()); }

std::vector<Snapshot> snapshots(const std::string& volume, const fs::path& storeDirectory) {
    std::vector<Snapshot> list = VantorStore::readDocument<std::vector<Snapshot>>(snapshotFile(volume, storeDirectory))
                                     .value_or(std::vector<Snapshot>{});
    // Renames in memory only; the stored file keeps the old name.
    renameOldSystemEntry(list);
    return list;
}

std::optional<Snapshot> baseline(const std::string& volume, const std::string& accessKey, Date now) {
    return baseline(volume, accessKey, now, VantorStore::directory());
}

std::optional<Snapshot> baseline(const std::string& volume, const std::string& accessKey, Date now,
                                 const fs::path& storeDirectory) {
    const std::vector<Snapshot> stored = snapshots(volume, storeDirectory);
    std::vector<const Snapshot*> candidates;
    for (const Snapshot& s : stored) {
        // Only snapshots with the same access key are compared. One that is just a day old still
        // qualifies when nothing is closer to a week.
        if (s.accessKey == accessKey && age(s.date, now) >= baselineYoungest) candidates.push_back(&s);
    }
    const Snapshot* chosen = closest(candidates, Clock::secondsSince1970(now) - baselineAge);
    if (!chosen) return std::nullopt;
    // A copy, since `stored` ends with this call.
    return *chosen;
}

void recordSnapshot(const DiskUsage::Report& report, Date now) {
    recordSnapshot(report, now, VantorStore::directory());
}

void recordSnapshot(const DiskUsage::Report& report, Date now, const fs::path& storeDirectory) {
    // Built before the lock is taken, so the lock is not held while the tree is walked.
    Snapshot fresh{now, report.accessKey, DiskUsage::sizeMap(report.root, snapshotFloor, snapshotDepth)};
    change<Snapshot>(snapshotFile(report.volume.path, storeDirectory), [&](std::vector<Snapshot>& list) {
        // Replaces an earlier snapshot of today. One taken today under another access key stays.
        std::erase_if(list, [&](const Snapshot& s) { return s.accessKey == report.accessKey && sameDay(s.date, now); });
        list.push_back(std::move(fresh));
        std::erase_if(list, [&](const Snapshot& s) { return !(age(s.date, now) < snapshotKept); });
        // New snapshots go to the end, so the cut takes the front: of 43 the first three go. The
        // count covers all access keys of the volume together.
        if (list.size() > mostSnapshots) list.erase(list.begin(), list.end() - mostSnapshots);
    });
}

}  // namespace DiskHistory
