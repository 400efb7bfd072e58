// A disk-usage scan: picks the volume and the folders to walk, walks them, and builds the
// report with its big files, the folders not entered that matter, advice and growth. A
// complete scan of a whole volume is kept in the disk history for the next one to
// compare with.

#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Disk/DiskPlaces.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Disk/DiskWalker.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace DiskUsage {

namespace {

constexpr std::size_t mostBigFiles = 60;
constexpr std::int64_t smallestGrowth = 524'288'000;  // 500 MiB
constexpr std::size_t mostChanges = 12;
constexpr std::size_t mostAdvice = 30;
constexpr const char* systemName = "System and not counted";



// Compares device numbers. A path that can't be examined, such as an absent /opt, counts as not on
// the root file system and is left out of the walk.
bool onRootFileSystem(const std::string& path) {
    struct stat root {}, here {};
    return ::stat("/", &root) == 0 && ::stat(path.c_str(), &here) == 0 && root.st_dev == here.st_dev;
}

// The folders not entered that the report lists: every protected one, and of the
// unreadable ones those the owner would look for.
bool listed(const Node& node, const std::string& home) {
    // A privacy lock is listed wherever it lies. Other locked folders must match a fixed place
    // under the home, be a photo library, or sit directly in the home: with home "/home/a",
    // "/home/a/x" is listed but "/home/a/x/y" is not.
    if (node.lock == Lock::privacy) return true;
    for (const char* place : {"/.Trash", "/Library/Mail", "/Library/Messages", "/Library/Safari", "/Library/Photos",
                              "/Library/Application Support/MobileSync"}) {
        if (node.path == home + place) return true;
    }
    return node.path.ends_with(".photoslibrary") || DiskPlaces::parentOf(node.path) == home;
}

}  // namespace

Report scan(const std::optional<std::string>& path, const std::optional<Volume>& volume, const Access& access,
            double deadline, const std::shared_ptr<Progress>& progress, const std::string& home) {
    const auto start = std::chrono::steady_clock::now();
    const std::vector<Volume> mounted = volumes();
    // The volume is settled in order: the one passed in, the one found for the path, the first
    // startup volume, then a fixed root entry. That last entry has zero sizes, so usedBytes()
    // gives 0 and no remainder is added below.
    std::optional<Volume> chosen = volume;
    if (!chosen && path) chosen = DiskUsage::volume(*path, mounted);
    if (!chosen) {
        for (const Volume& v : mounted) {
            if (v.isStartup) {
                chosen = v;
                break;
            }
        }
    }
    if (!chosen) chosen = Volume{"/", "Mac", 0, 0, 0, true, true, ""};

    std::vector<std::string> roots;
    // A given path decides what is walked even when a volume is passed too; the volume then only
    // describes where the folder lies.
    if (path) {
        roots.push_back(*path);
    } else if (chosen->isStartup) {
        // Home and /opt stand for the owner's part of the system volume, when they lie on it.
        for (const std::string& folder : {home, std::string("/opt")}) {
            if (onRootFileSystem(folder)) roots.push_back(folder);
        }
    } else {
        roots.push_back(chosen->path);
    }

    // Clamping turns a negative deadline into an immediate one and keeps the conversion in range:
    // 1e9 seconds is 1e18 nanoseconds, below the 64-bit limit of about 9.2e18.
    Walker::Options options{access, home,
                            start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                        std::chrono::duration<double>(std::clamp(deadline, 0.0, 1e9))),
                            progress, 0};
    // One walker serves all the roots, so its big files, skipped folders and stopped state cover
    // the whole scan.
    Walker walker(std::move(options));
    std::vector<Node> nodes;
    for (const std::string& root : roots) {
        if (std::optional<Node> node = walker.walk(root)) nodes.push_back(std::move(*node));
    }

    Report report;
    report.volume = *chosen;
    if (path) {
        if (!nodes.empty()) {
            report.root = std::move(nodes.front());
        } else {
            // The caller still gets a root when the walk yields nothing: an empty node marked as
            // not accessible.
            report.root = Node{DiskPlaces::lastComponent(*path), *path, 0, 0, {}, Lock::noAccess, true, 0};
        }
    } else {
        if (chosen->isStartup) {
            std::int64_t counted = 0;
            for (const Node& n : nodes) counted += n.bytes;
            const std::int64_t used = chosen->usedBytes();
            // The remainder makes the children add up to the used space. With 298 GiB used and 132
            // + 31 GiB walked, this entry gets 135 GiB. It has to be added before the root's sums
            // are taken.
            if (counted < used) nodes.push_back(Node{systemName, std::string(systemEntryPath), used - counted, 0, {}, std::nullopt, false, 0});
        }
        // A single walked volume is its own root and only takes the volume's name. A startup
        // volume is wrapped even with one node, so that its root carries the volume's path and not
        // the home's.
        if (!chosen->isStartup && nodes.size() == 1) {
            report.root = std::move(nodes.front());
            report.root.name = chosen->name;
        } else {
            Node root{chosen->name, chosen->path, 0, 0, {}, std::nullopt, true, 0};
            for (const Node& n : nodes) {
                root.bytes += n.bytes;
                root.files += n.files;
                root.recentBytes += n.recentBytes;
            }
            root.children = std::move(nodes);
            std::stable_sort(root.children.begin(), root.children.end(),
                             [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
            report.root = std::move(root);
        }
    }

    report.bigFiles = std::move(walker.bigFiles);
    // Sorting comes before the cut, so the files dropped are the smallest ones.
    std::stable_sort(report.bigFiles.begin(), report.bigFiles.end(),
                     [](const BigFile& a, const BigFile& b) { return a.bytes > b.bytes; });
    if (report.bigFiles.size() > mostBigFiles) report.bigFiles.resize(mostBigFiles);
    for (Node& n : walker.skipped) {
        if (listed(n, home)) report.skipped.push_back(std::move(n));
    }
    report.fullDiskAccess = access.fullDiskAccess;
    report.date = Clock::now();
    report.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    report.complete = !walker.stopped();
    report.advice = advise(report, home, mostAdvice);
    report.accessKey = access.key();

    std::optional<Sizes> old;
    // The baseline is fetched before this scan is recorded, or the scan could be compared with
    // itself. It is looked up by volume and access key, so the key must already be set. A scan of
    // one folder gets no baseline, and its changes are worked out without old sizes.
    if (!path) {
        if (std::optional<DiskHistory::Snapshot> base =
                DiskHistory::baseline(chosen->path, report.accessKey, Clock::now())) {
            old = std::move(base->sizes);
            report.recentSince = base->date;
        }
    }
    report.recent = changes(report.root, old, smallestGrowth, mostChanges, home);
    // Stopped scans stay out of the history, since their partial sizes would pass for real changes
    // in a later comparison.
    if (!path && report.complete) DiskHistory::recordSnapshot(report, Clock::now());
    return report;
}

}  // namespace DiskUsage
