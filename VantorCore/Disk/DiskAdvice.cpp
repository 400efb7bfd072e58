// The advice list of a scanned tree: the large places worth looking at, safe ones first.
// Broad folders (the home, the applications folders, the account's settings) are opened
// rather than advised as a whole; a folder of the owner's own directly in one of them
// shows only what its advised subfolders do not explain.

#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Disk/DiskPlaces.hpp"

#include <algorithm>

namespace DiskUsage {

namespace {

constexpr std::int64_t smallestAdvised = 314'572'800;  // 300 MiB
constexpr std::int64_t smallestFile = 1'073'741'824;   // 1 GiB
constexpr int mostApps = 8;



// The list order rests on the order in which the Safety values are declared.
int rank(Safety safety) { return static_cast<int>(safety); }

}  // namespace

// Walks the tree from the top and appends advice to `into`; `apps` is one count shared by the
// whole walk. A node under the size limit, or one with a lock, ends the walk there, children
// included.
void collectAdvice(const Node& node, const std::string& home, const std::set<std::string>& containers,
                   std::vector<Advice>& into, int& apps) {
    if (node.bytes < smallestAdvised || node.lock) return;
    const Kind k = kind(node.path, home);
    const std::string parent = DiskPlaces::parentOf(node.path);
    auto walkChildren = [&] {
        for (const Node& child : node.children) collectAdvice(child, home, containers, into, apps);
    };
    // appKind in the kinds code yields just these two forms, so this also finds a protected app,
    // which has no uninstall action.
    const bool isApp = k.action.what == Action::Case::uninstall || k.what == "Protected app";
    // A folder in /opt that is no install root may hold applications further down, so it is opened
    // like the containers.
    if (containers.contains(node.path) || (parent == "/Applications" && !node.path.ends_with(".app")) ||
        (parent == "/opt" && !isApp)) {
        walkChildren();
        return;
    }
    if (k.what == "Settings and system data of your account") {
        walkChildren();
        return;
    }
    if (k.what != "Your files") {
        // Counts in walk order: the ninth removable app and those after it are left out. Protected
        // apps do not count.
        if (k.action.what == Action::Case::uninstall && ++apps > mostApps) return;
        into.push_back(Advice{node.path, node.name, node.bytes, k});
        return;
    }
    // Entries from this index on come from below this node, so their sum is what the subfolders
    // explain. A 5 GiB ~/Projects with a 2 GiB node_modules inside is listed with the remaining 3
    // GiB.
    const std::size_t before = into.size();
    walkChildren();
    std::int64_t explained = 0;
    for (std::size_t i = before; i < into.size(); ++i) explained += into[i].bytes;
    // A deeper folder of the owner's gets no entry itself; its bytes stay in the remainder of the
    // folder above it that lies directly in a container.
    if (!containers.contains(parent)) return;
    const std::int64_t remainder = node.bytes - explained;
    if (remainder >= smallestAdvised) into.push_back(Advice{node.path, node.name, remainder, k});
}

std::vector<Advice> advise(const Report& report, const std::string& home, std::size_t limit) {
    const DiskPlaces::Places& places = DiskPlaces::of(home);
    const std::set<std::string> containers{home,
                                           report.volume.path,
                                           report.root.path,
                                           "/Applications",
                                           home + "/Applications",
                                           home + "/Library",
                                           home + "/Library/Application Support",
                                           "/opt",
                                           home + "/.local",
                                           places.data,
                                           places.config,
                                           places.state};
    std::vector<Advice> list;
    int apps = 0;
    collectAdvice(report.root, home, containers, list, apps);
    for (const BigFile& file : report.bigFiles) {
        if (file.bytes < smallestFile) continue;
        // The added "/" keeps an entry "/a/b" from claiming the file "/a/bc".
        const bool held = std::any_of(list.begin(), list.end(), [&](const Advice& a) {
            return file.path.starts_with(a.path + "/");
        });
        if (held) continue;
        Kind k = kind(file.path, home);
        // Folders to keep may be listed, but single files to keep are not.
        if (k.safety == Safety::keep) continue;
        list.push_back(Advice{file.path, DiskPlaces::lastComponent(file.path), file.bytes, std::move(k)});
    }
    // Safety first, then size, largest first; equal entries stay in the order they were added.
    std::stable_sort(list.begin(), list.end(), [](const Advice& a, const Advice& b) {
        if (rank(a.kind.safety) != rank(b.kind.safety)) return rank(a.kind.safety) < rank(b.kind.safety);
        return a.bytes > b.bytes;
    });
    // Cut only after sorting, so the limit drops the last ranked entries.
    if (list.size() > limit) list.resize(limit);
    return list;
}

}  // namespace DiskUsage
