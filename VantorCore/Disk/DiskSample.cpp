// A fixed report of a believable developer's machine, for drawing the disk-usage views
// without scanning: the tree is written out here, its advice and growth come from the
// real rules.

#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Disk/DiskPlaces.hpp"

#include <algorithm>
#include <functional>

namespace DiskUsage {

namespace {

constexpr std::int64_t GiB = 1'073'741'824, MiB = 1'048'576;

struct Entry {
    std::string path;
    std::int64_t bytes;
    std::int64_t recent = 0;
    std::optional<Lock> lock = std::nullopt;
    std::string name = {};
};

}  // namespace

Report sample(const std::string& home, Date now) {
    const std::string& H = home;
    const std::string support = H + "/Library/Application Support";
    const std::vector<Entry> entries{
        {H, 132 * GiB, 11 * GiB},
        {H + "/Library", 66 * GiB, 8 * GiB},
        {H + "/Library/Developer", 42 * GiB, 7 * GiB},
        {H + "/Library/Developer/CoreSimulator", 24 * GiB, 3 * GiB},
        {H + "/Library/Developer/CoreSimulator/Devices", 22 * GiB, 3 * GiB},
        {H + "/Library/Developer/Xcode", 18 * GiB, 4 * GiB},
        {H + "/Library/Developer/Xcode/DerivedData", 9 * GiB, 4 * GiB},
        {H + "/Library/Developer/Xcode/iOS DeviceSupport", 6 * GiB},
        {H + "/Library/Developer/Xcode/Archives", 3 * GiB},
        {H + "/Library/Caches", 7 * GiB, 1 * GiB},
        {support, 13 * GiB},
        {support + "/Spotify", 4 * GiB},
        {support + "/Slack", 3 * GiB},
        {support + "/MobileSync", 0, 0, Lock::noAccess},
        {H + "/Library/Containers", 0, 0, Lock::privacy},
        {H + "/Library/Mobile Documents", 0, 0, Lock::privacy},
        {H + "/Library/Logs", 400 * MiB},
        {H + "/Pictures", 38 * GiB},
        {H + "/Pictures/Photos Library.photoslibrary", 38 * GiB},
        {H + "/Movies", 12 * GiB, 600 * MiB},
        {H + "/Downloads", 9 * GiB, 2400 * MiB},
        {H + "/.npm", 2 * GiB},
        {H + "/Documents", 0, 0, Lock::privacy},
        {H + "/Desktop", 0, 0, Lock::privacy},
        {"/Applications", 31 * GiB},
        {"/Applications/Xcode.app", 12 * GiB},
        {"/Applications/Final Cut Pro.app", 6 * GiB},
        {"/Applications/Logic Pro.app", 3 * GiB},
        {"/Applications/Keynote.app", 900 * MiB},
    };

    // Each folder is a child of the nearest folder above it; children larger first.
    std::function<Node(const Entry&)> build = [&](const Entry& e) {
        Node n{e.name.empty() ? DiskPlaces::lastComponent(e.path) : e.name, e.path, e.bytes, 1, {}, e.lock, true, e.recent};
        for (const Entry& c : entries) {
            if (!c.path.starts_with(e.path + "/")) continue;
            const bool nearest = std::none_of(entries.begin(), entries.end(), [&](const Entry& between) {
                return between.path != c.path && c.path.starts_with(between.path + "/") &&
                       between.path.starts_with(e.path + "/");
            });
            if (nearest) n.children.push_back(build(c));
        }
        std::stable_sort(n.children.begin(), n.children.end(),
                         [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
        return n;
    };

    Report report;
    report.volume = Volume{"/", "Macintosh HD", 494 * GiB, 196 * GiB, 12 * GiB, true, true, "APFS"};
    Node root{"Macintosh HD", "/", 298 * GiB, 1, {}, std::nullopt, true, 11 * GiB};
    root.children.push_back(Node{"System and not counted", "/System", 135 * GiB, 0, {}, std::nullopt, false, 0});
    root.children.push_back(build(entries.front()));
    root.children.push_back(build(*std::find_if(entries.begin(), entries.end(),
                                                [](const Entry& e) { return e.path == "/Applications"; })));
    std::stable_sort(root.children.begin(), root.children.end(),
                     [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
    report.root = std::move(root);
    report.bigFiles = {
        {H + "/Movies/Trip 2026.mov", 6 * GiB, now - std::chrono::seconds(7'776'000)},
        {H + "/Downloads/Installer.dmg", 2 * GiB, now - std::chrono::seconds(3'456'000)},
    };
    for (const char* folder : {"/Documents", "/Desktop", "/Library/Containers"}) {
        report.skipped.push_back(Node{DiskPlaces::lastComponent(H + folder), H + folder, 0, 1, {}, Lock::privacy, true, 0});
    }
    report.fullDiskAccess = false;
    report.date = now;
    report.seconds = 34.0;
    report.complete = true;
    report.accessKey = "";
    report.advice = advise(report, home, 30);
    report.recent = changes(report.root, std::nullopt, 524'288'000, 12, home);
    return report;
}

}  // namespace DiskUsage
