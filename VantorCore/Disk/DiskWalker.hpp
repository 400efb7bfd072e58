#pragma once
// The disk walker: measures folder trees with openat, getdents64 and statx, folders in
// parallel (as many at once as the device serves well), with a result that does not depend on the number of threads. Links are never
// followed (the starting path included), other file systems below a start are not
// entered (a mount point is an empty folder), paths have no length limit (every folder
// is opened relative to its parent). Sizes are allocated blocks; a file with several
// hard links counts once, at the link that a walk in listing order meets first. Folders
// themselves add no size.

#include "VantorCore/Disk/DiskUsage.hpp"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace DiskUsage {

class Walker {
public:
    // One folder being finished into a node.
    struct Frame {
        std::string path;
        std::string name;
        std::int64_t bytes = 0;
        std::int64_t files = 0;
        std::int64_t recent = 0;
        std::vector<Node> children;  // in the order added

        // Keeps children of at least 1 MiB or with a lock, larger first (equal sizes in
        // the order added), at most 300; the frame's own sizes stay as they are.
        Node node() &&;
    };

    struct Options {
        Access access;
        std::string home;
        std::chrono::steady_clock::time_point deadline;
        std::shared_ptr<Progress> progress;
        int threads = 0;  // 0: by what the device does (WalkWidth.hpp)
    };

    explicit Walker(Options options);

    // Walks one folder and returns its node; none when the walker is stopped, the path
    // cannot be opened as a folder (a link, a file, an unreadable or protected folder).
    // Called once per root, in order; lists and totals accumulate across roots.
    std::optional<Node> walk(const std::string& path);

    std::vector<BigFile> bigFiles;  // files of at least 200 MiB, in the order met
    std::vector<Node> skipped;      // folders not entered, in the order met
    bool stopped() const { return stopped_.load(); }

    struct Totals {
        std::atomic<std::int64_t> entries{0};
        std::atomic<std::int64_t> bytes{0};
        std::atomic<std::int64_t> files{0};
    };

private:
    Options options_;
    std::set<std::string> privacy_;      // the protected folders of the home
    std::set<std::string> privacyNames_;  // their last components, looked at first
    std::set<std::pair<std::uint64_t, std::uint64_t>> seen_;  // (device, inode) counted by earlier roots
    std::int64_t recentCutoff_ = 0;
    std::atomic<bool> stopped_{false};
    Totals totals_;

    friend struct WalkRun;
};

}  // namespace DiskUsage
