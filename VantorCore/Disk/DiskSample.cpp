// A fixed report of a believable Linux developer's machine, for drawing the disk-usage views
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
    const std::string share = H + "/.local/share";
    const std::vector<Entry> entries{
        {H, 132 * GiB, 11 * GiB},
        {H + "/.local", 47 * GiB},
        {share, 46 * GiB},
        {share + "/Steam", 38 * GiB},
        {share + "/containers", 4 * GiB},
        {share + "/JetBrains", 3 * GiB},
        {share + "/Trash", 400 * MiB},
        {H + "/.android", 22 * GiB, 3 * GiB},
        {H + "/.android/avd", 22 * GiB, 3 * GiB},
        {H + "/Videos", 12 * GiB, 600 * MiB},
        {H + "/.cache", 9 * GiB, 4 * GiB},
        {H + "/.cache/huggingface", 6 * GiB, 4 * GiB},
        {H + "/.cache/pip", 1 * GiB},
        {H + "/Downloads", 9 * GiB, 2400 * MiB},
        {H + "/go", 7 * GiB, 1 * GiB},
        {H + "/go/pkg", 7 * GiB, 1 * GiB},
        {H + "/go/pkg/mod", 7 * GiB, 1 * GiB},
        {H + "/src", 6 * GiB},
        {H + "/src/shop", 6 * GiB},
        {H + "/src/shop/node_modules", 6 * GiB},
        {H + "/.ollama", 3 * GiB},
        {H + "/.npm", 2 * GiB},
        {H + "/.config", 1 * GiB},
        {H + "/Documents", 250 * MiB},
        {H + "/Desktop", 40 * MiB},
        {"/opt", 31 * GiB},
        {"/opt/resolve", 12 * GiB},
        {"/opt/android-studio", 6 * GiB},
        {"/opt/blender", 3 * GiB},
        {"/opt/zoom", 900 * MiB},
        {"/opt/containerd", 0, 0, Lock::noAccess},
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
    // An ext4 root without a label goes by its mount point, as the volume list names it.
    report.volume = Volume{"/", "/", 494 * GiB, 196 * GiB, 0, true, true, "ext4"};
    Node root{"/", "/", 298 * GiB, 1, {}, std::nullopt, true, 11 * GiB};
    root.children.push_back(Node{"System and not counted", std::string(systemEntryPath), 135 * GiB, 0, {}, std::nullopt, false, 0});
    root.children.push_back(build(entries.front()));
    root.children.push_back(build(*std::find_if(entries.begin(), entries.end(),
                                                [](const Entry& e) { return e.path == "/opt"; })));
    std::stable_sort(root.children.begin(), root.children.end(),
                     [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
    report.root = std::move(root);
    report.bigFiles = {
        {H + "/Videos/Trip 2026.mp4", 6 * GiB, now - std::chrono::seconds(7'776'000)},
        {H + "/Downloads/debian-12-amd64-DVD-1.iso", 2 * GiB, now - std::chrono::seconds(3'456'000)},
    };
    // Nothing asks the owner first here, and an unreadable folder outside the home is
    // counted as not entered without being listed.
    report.fullDiskAccess = true;
    report.date = now;
    report.seconds = 34.0;
    report.complete = true;
    report.accessKey = "";
    report.advice = advise(report, home, 30);
    report.recent = changes(report.root, std::nullopt, 524'288'000, 12, home);
    return report;
}

}  // namespace DiskUsage
