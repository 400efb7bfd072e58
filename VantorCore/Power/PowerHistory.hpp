#pragma once
// The power history: for every UTC day a file of 5-minute buckets of what the UPS, the
// machine and its charger drew, and one list of the mains failures a UPS reported.
//
//   <folder>/days/yyyy-MM-dd.json   buckets of one UTC day, sorted by start
//   <folder>/outages.json           outages, oldest first
//   <folder>/writer.lock            held by the one recorder that writes
//
// One recorder writes through an instance, on one serial queue; everything else reads
// the files through the static readers, from any thread or process (files are replaced
// whole, so a reader sees the old or the new one). Day files older than 32 days are
// merged into hourly buckets, those older than 730 days deleted; outages are kept 1825
// days. Nothing here reports an error: unreadable files leave the data in memory and
// dirty days are written again at the next save.

#include "Platform/Clock.hpp"
#include "VantorCore/Power/PowerBucket.hpp"
#include "VantorCore/Power/PowerOutage.hpp"
#include "VantorCore/Power/PowerSample.hpp"
#include "VantorCore/Readings/PowerReading.hpp"

#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PowerHistory {
public:
    using Path = std::filesystem::path;

    static constexpr double staleAfter = 600;       // an open outage unseen this long ends at lastSeen when read
    static constexpr double bucket = 300;           // fine bucket length
    static constexpr double maxStep = 30;           // longest sample interval recorded
    static constexpr double offAfter = 120;         // gap before mains returned that sets offFrom
    static constexpr int keepOutageDays = 1825;
    static constexpr double longest = 157'680'000;  // 1825 days: outage retention and longest period read
    static constexpr int fineDays = 31;
    static constexpr int keepDays = 730;

    // The folder every reader and writer uses: the override when one is set, else
    // "power" in the data directory.
    static Path defaultDirectory();
    // Process-wide: points every reader and writer at another folder (demo data).
    static void setDirectoryOverride(std::optional<Path> folder);
    static std::optional<Path> directoryOverride();

    // Reads "outages.json"; one that cannot be read blocks outage writes until it reads.
    explicit PowerHistory(Path directory);
    PowerHistory(const PowerHistory&) = delete;
    PowerHistory& operator=(const PowerHistory&) = delete;

    // Records one tick: tracks outages with the UPS reading, then adds the interval since
    // the previous sample to the bucket of its midpoint when it is a plain tick (0 < step
    // ≤ 30 s, wall clock and uptime agreeing within 5 s).
    void record(const PowerSample& sample, const std::optional<PowerReading>& ups, Date wall, double uptime);
    // Writes outage changes at once, and dirty days at most every `every` seconds (at
    // once with `force`); compacts old days at most every 6 hours.
    void save(Date now, double every, bool force);
    // Merges day files older than 32 days into hourly buckets; deletes those older than 730.
    void compact(Date now);

    const std::vector<PowerOutage>& outages() const { return outages_; }
    const Path& directory() const { return directory_; }
    // Buckets of the period from the day files, this history's loaded days in their place.
    std::vector<PowerBucket> buckets(Date from, Date to) const;

    // Buckets merged into buckets of `length` seconds, sorted by start.
    static std::vector<PowerBucket> coarse(const std::vector<PowerBucket>& buckets, std::int64_t length);
    // Buckets with from ≤ start < to (from at most 1825 days before to), day by day; the
    // days in `unsaved` stand in for their files.
    static std::vector<PowerBucket> buckets(Date from, Date to, const Path& directory,
                                            const std::map<std::string, std::vector<PowerBucket>>& unsaved = {});
    // Outages overlapping the period, in file order; an open one counts as ended at its
    // lastSeen when `now` is more than 600 s after it.
    static std::vector<PowerOutage> outages(Date from, Date to, Date now, const Path& directory);
    // The outage's end as readers take it: end; else lastSeen when stale; else nothing
    // (still going).
    static std::optional<Date> effectiveEnd(const PowerOutage& outage, Date now);
    // 35 days of synthetic history ending at `now`, behind a UPS or on a battery machine.
    static void writeDemo(const Path& folder, Date now, bool ups);

    static Path dayFile(const Path& directory, const std::string& key);
    static Path outageFile(const Path& directory);

private:
    struct Last {
        Date wall{};
        double uptime = 0;
    };

    void track(const std::optional<PowerReading>& ups, Date wall);
    void addInterval(const PowerSample& sample, Date from, double step);
    void saveOutages(Date now);

    Path directory_;
    std::optional<Last> last_;
    std::map<std::string, std::vector<PowerBucket>> days_;
    std::set<std::string> dirty_;
    std::vector<PowerOutage> outages_;
    bool outagesDirty_ = false;
    bool seenDirty_ = false;
    Date seenSaved_;
    bool outagesBlocked_ = false;
    std::set<std::string> compacted_;
    Date lastSave_;
    Date lastCompaction_;
};
