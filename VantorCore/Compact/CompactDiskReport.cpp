// The disk usage report agents read: the volume, the folder tree down to a depth with
// a size floor, the largest files, advice with its totals, recent growth and the
// volume's free-space change.

#include "VantorCore/Compact/CompactOwnerTools.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Json/IsoDate.hpp"

#include <algorithm>

namespace Compact {

namespace {

// The first 25 in the report's own order; nothing is sorted here.
constexpr std::size_t largestFilesShown = 25;
constexpr std::int64_t smallestFloor = 104'857'600;       // 100 MiB
// At this size one two-hundredth is exactly 104,857,600 bytes, so the floor passes from the fixed
// to the proportional rule without a jump. Change one of the two constants and the other has to
// follow.
constexpr std::int64_t proportionalFrom = 20'971'520'000;  // 20,000 MiB

std::string safetyText(DiskUsage::Safety safety) { return std::string(rawValue(safety)); }

// The smallest size a folder needs to appear in the tree. It grows with the root to keep the
// answer short: a 500 GiB root gives 500 / 200 = 2.5 GiB, and a root under 20,000 MiB gives 100
// MiB.
std::int64_t sizeFloor(std::int64_t rootBytes) {
    return rootBytes < proportionalFrom ? smallestFloor : rootBytes / 200;
}

// Turns the scanned nodes into nested tables. It holds kindOf by reference, so the function must
// live as long as the writer.
class TreeWriter {
public:
    TreeWriter(const KindOf& kindOf, std::int64_t floor, int depth) : kindOf_(kindOf), floor_(floor), depth_(depth) {}

    // Calls itself for each child with level + 1 and stops at depth_. The scanned root is level 0,
    // so a depth of 0 or less gives the root alone and a depth of 1 adds its direct children.
    Table node(const DiskUsage::Node& n, int level) const {
        const DiskUsage::Kind kind = kindOf_(n.path);
        // A locked folder gets null for its size, so that a reader does not take an uncounted
        // folder for an empty or fully measured one. not_counted then gives the reason.
        Table t{
            {"path", n.path},
            {"size_gb", n.lock ? Value() : gbValue(n.bytes)},
            {"safety", safetyText(kind.safety)},
            {"what", kind.what},
        };
        if (n.lock) {
            t["not_counted"] = *n.lock == DiskUsage::Lock::privacy ? "counted only when the owner asks" : "no permission to read it";
        }
        if (level >= depth_) return t;
        List children;
        for (const DiskUsage::Node& child : n.children) {
            // Locked folders directly below the root are listed even under the floor, because
            // their counted bytes say little about their real size. Deeper down a locked folder
            // must reach the floor like any other.
            if (child.bytes >= floor_ || (level == 0 && child.lock)) children.push_back(node(child, level + 1));
        }
        // The key is missing both when there are no children and when all of them fall under the
        // floor, so its absence does not mean the folder is empty.
        if (!children.empty()) t["children"] = std::move(children);
        return t;
    }

private:
    const KindOf& kindOf_;
    std::int64_t floor_;
    int depth_;
};

// The shared shape of file, advice and growth entries. With withHow false the "how" text is left
// out, which keeps the list of largest files short.
Table pathEntry(const std::string& path, std::int64_t bytes, const DiskUsage::Kind& kind, bool withHow) {
    Table t{
        {"path", path},
        {"size_gb", gbValue(bytes)},
        {"safety", safetyText(kind.safety)},
        {"what", kind.what},
    };
    if (withHow) t["how"] = kind.how;
    return t;
}

// Adds without overflow by stopping at the end of the range. A sum can overflow only when both
// numbers have the same sign, so the sign of b alone tells which end was passed.
std::int64_t added(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(a, b, &sum)) return b < 0 ? INT64_MIN : INT64_MAX;
    return sum;
}

// Sums the advice once per safety class. Each of the three classes gets its key even when nothing
// falls in it, with a sum of 0. An advice folder lying inside another is counted in both.
Table adviceTotals(const std::vector<DiskUsage::Advice>& advice) {
    Table t;
    for (DiskUsage::Safety safety : {DiskUsage::Safety::safe, DiskUsage::Safety::review, DiskUsage::Safety::keep}) {
        std::int64_t sum = 0;
        for (const DiskUsage::Advice& a : advice) {
            if (a.kind.safety == safety) sum = added(sum, a.bytes);
        }
        t[safetyText(safety) + "_gb"] = gbValue(sum);
    }
    return t;
}

Table safetyLegend() {
    return Table{
        {"safe", "regenerates or is junk: can simply be removed (Clean up, Trash, build folders)"},
        {"review", "the owner's files, apps and backups: only the owner decides"},
        {"keep", "system, app data, libraries, cloud and backups: never delete by hand; use the way given in how"},
    };
}

}  // namespace

// The step through double is exact up to 2^53 bytes, which is 8 PiB.
Value gbValue(std::int64_t bytes) { return gib(static_cast<double>(bytes)); }

Table diskVolume(const DiskUsage::Volume& v) {
    return Table{
        {"name", v.name},
        {"path", v.path},
        {"startup", v.isStartup},
        {"external", !v.isInternal},
        {"total_gb", gbValue(v.totalBytes)},
        {"used_gb", gbValue(v.usedBytes())},
        {"free_gb", gbValue(v.freeBytes)},
        {"purgeable_gb", gbValue(v.purgeableBytes)},
        {"format", v.format},
    };
}

// Entries from the scan get their kind by asking kindOf for the path, while advice entries bring
// their own. The clock and the history folder come in through around, so the same report and
// surroundings can be evaluated for any moment.
Table diskReport(const DiskUsage::Report& report, int depth, const KindOf& kindOf, const Surroundings& around) {
    const TreeWriter tree(kindOf, sizeFloor(report.root.bytes), depth);

    List largest;
    for (std::size_t i = 0; i < report.bigFiles.size() && i < largestFilesShown; ++i) {
        const DiskUsage::BigFile& file = report.bigFiles[i];
        Table entry = pathEntry(file.path, file.bytes, kindOf(file.path), false);
        // An unknown time is written as null, so the key is present in every file entry.
        entry["modified"] = file.modified ? isoTime(*file.modified) : Value();
        largest.push_back(std::move(entry));
    }
    List advice;
    for (const DiskUsage::Advice& a : report.advice) advice.push_back(pathEntry(a.path, a.bytes, a.kind, true));
    List grew;
    for (const DiskUsage::Change& c : report.recent) grew.push_back(pathEntry(c.path, c.bytes, kindOf(c.path), true));
    List notCounted;
    for (const DiskUsage::Node& n : report.skipped) notCounted.push_back(n.path);

    // The local lists are moved into the table. The totals read report.advice and not the local
    // list, so they do not depend on the order in which the entries are built.
    Table t{
        {"volume", diskVolume(report.volume)},
        {"scanned", tree.node(report.root, 0)},
        {"largest_files", std::move(largest)},
        {"advice", std::move(advice)},
        {"advice_totals_may_overlap", adviceTotals(report.advice)},
        {"grew_recently", std::move(grew)},
        {"grew_recently_basis",
         report.recentSince ? "grown since the scan of " + IsoDate::format(*report.recentSince)
                            : std::string("files created or changed in the last 7 days (no earlier scan to compare "
                                          "with yet)")},
        {"not_counted", std::move(notCounted)},
        {"full_disk_access", report.fullDiskAccess},
        {"complete", report.complete},
        {"seconds", truncated(report.seconds)},
        {"scanned_at", isoTime(report.date)},
        {"safety_legend", safetyLegend()},
    };
    // Compares the free space in the report with the stored history of the same volume. Without a
    // usable earlier value both keys stay out, since a 0 would claim that nothing changed.
    if (std::optional<DiskHistory::FreeChange> change =
            DiskHistory::freeChange(report.volume.path, freeChangeDays, report.volume.freeBytes, around.now,
                                    around.storeDirectory)) {
        t["free_change_gb"] = gbValue(change->bytes);
        t["free_change_since"] = isoTime(change->since);
    }
    return t;
}

// Finds the home folder once and not for each path. The lambda refers to that local string, which
// works because the report is finished before this function returns.
Table diskReport(const DiskUsage::Report& report, int depth) {
    const std::string home = DiskUsage::home();
    return diskReport(report, depth, [&](const std::string& path) { return DiskUsage::kind(path, home); },
                      Surroundings::current());
}

}  // namespace Compact
