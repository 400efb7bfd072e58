#pragma once
// The disk histories in the data directory's "disk-history" folder: the free space of
// every volume, recorded at most hourly and kept 30 days (free.json), and the big-folder
// sizes of each complete volume scan, kept 31 days and at most 40 per volume (one file
// per volume), which the next scan compares with. Writers of one file hold its lock
// ("<file>.lock"); a file that exists but cannot be read is set aside before it is
// written again.

#include "Platform/Clock.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace DiskHistory {

// One reading of a volume's free space.
struct FreePoint {
    Date date;
    std::string path;        // mount path of the volume
    std::int64_t free = 0;   // free bytes then

    friend bool operator==(const FreePoint&, const FreePoint&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("path", self.path)("free", self.free);
    }
};

// The big-folder sizes of one volume after one complete scan.
struct Snapshot {
    Date date;
    std::string accessKey;
    std::map<std::string, std::int64_t> sizes;  // folder path to bytes

    friend bool operator==(const Snapshot&, const Snapshot&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("accessKey", self.accessKey)("sizes", self.sizes);
    }
};

struct FreeChange {
    std::int64_t bytes = 0;  // current free minus the free bytes then: negative when space was lost
    Date since;              // the reading compared with

    friend bool operator==(const FreeChange&, const FreeChange&) = default;
};

// The file of the free-space points in a data directory.
std::filesystem::path freeFile(const std::filesystem::path& storeDirectory);
// "startup" for "/", else the mount path with every "/" made "_".
std::string fileName(const std::string& volume);
std::filesystem::path snapshotFile(const std::string& volume, const std::filesystem::path& storeDirectory);

// Records the free bytes of each (path, free) pair, skipping a volume recorded less than
// an hour ago, and drops points 30 days old or older. Never fails.
void recordFree(const std::vector<std::pair<std::string, std::int64_t>>& volumes, Date now);
void recordFree(const std::vector<std::pair<std::string, std::int64_t>>& volumes, Date now,
                const std::filesystem::path& storeDirectory);

// Compares `current` free bytes of the volume at `path` with the reading of that volume
// closest to `days` days before `now`, among its readings more than an hour old (of
// equally close ones the earliest in the file). Nothing when the file is missing or
// unreadable or no reading qualifies. Reads the data directory of this process.
std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now);
std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now,
                                     const std::filesystem::path& storeDirectory);

// The stored snapshots of a volume in file order; empty when none can be read.
std::vector<Snapshot> snapshots(const std::string& volume);
std::vector<Snapshot> snapshots(const std::string& volume, const std::filesystem::path& storeDirectory);

// The snapshot of the same access closest to a week before `now`, among those at least 20
// hours old (the earliest in the file of equally close ones).
std::optional<Snapshot> baseline(const std::string& volume, const std::string& accessKey, Date now);
std::optional<Snapshot> baseline(const std::string& volume, const std::string& accessKey, Date now,
                                 const std::filesystem::path& storeDirectory);

// Stores the report's big-folder sizes as the volume's snapshot of today under its access,
// replacing one of the same day and access; keeps 31 days and at most 40. Never fails.
void recordSnapshot(const DiskUsage::Report& report, Date now);
void recordSnapshot(const DiskUsage::Report& report, Date now, const std::filesystem::path& storeDirectory);

}  // namespace DiskHistory
