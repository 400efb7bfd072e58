// What grew: the few places of a tree that explain most of its growth, measured against
// the sizes of an earlier scan or, without one, by the bytes of recently changed files.
// Broad folders are opened into the children that explain at least 60 % of their growth.

#include "VantorCore/Disk/DiskUsage.hpp"

#include "VantorCore/Disk/DiskPlaces.hpp"

#include <algorithm>

namespace DiskUsage {

namespace {

// A place absent from the old sizes counts with all its bytes, as if new: 700 now and no entry
// gives 700, an entry of 900 gives -200. A locked node counts as no growth.
std::int64_t growthOf(const Node& node, const std::optional<Sizes>& old) {
    if (node.lock) return 0;
    if (!old) return node.recentBytes;
    auto it = old->find(node.path);
    return node.bytes - (it == old->end() ? 0 : it->second);
}

}  // namespace

// Names the broad folders whose kind alone would not get them opened, such as ~/Library/Caches (a
// cache) and /Applications (apps), along with some that would be opened anyway.
std::set<std::string> growthContainers(const std::string& home) {
    const DiskPlaces::Places& places = DiskPlaces::of(home);
    return {home,
            "/Applications",
            home + "/Applications",
            home + "/Library",
            home + "/Library/Caches",
            home + "/Library/Application Support",
            home + "/Library/Developer",
            home + "/Library/Developer/Xcode",
            home + "/Library/Developer/CoreSimulator",
            "/opt",
            home + "/.local",
            places.data,
            places.config,
            places.state,
            places.cache};
}

// Adds at least one entry for a node that grew by `min` or more: either the node itself or places
// below it. A node that grew less ends the walk, even if a child grew more while another shrank.
void collectChanges(const Node& node, const std::optional<Sizes>& old, std::int64_t min,
                    const std::set<std::string>& containers, const std::string& home, std::vector<Change>& into) {
    const std::int64_t g = growthOf(node, old);
    if (g < min) return;
    std::vector<const Node*> grown;
    std::int64_t sum = 0;
    for (const Node& child : node.children) {
        const std::int64_t c = growthOf(child, old);
        // Children from half of `min` up help to explain the growth, though only those from `min`
        // up can be listed.
        if (c >= min / 2) {
            grown.push_back(&child);
            sum += c;
        }
    }
    bool openable = containers.contains(node.path);
    if (!openable) {
        const std::string what = kind(node.path, home).what;
        openable = what == "Your files" || what == "Settings and system data of your account";
    }
    // The 60 % test in whole numbers. With min 100, growth 1000 and children of 400, 250, 60 and
    // 30, the sum is 710 (30 is under 50), and 7100 >= 6000 opens the node into 400 and 250.
    if (openable && sum * 10 >= g * 6) {
        std::vector<const Node*> big;
        for (const Node* child : grown) {
            if (growthOf(*child, old) >= min) big.push_back(child);
        }
        // Two children of 60 explain a growth of 120 but neither reaches 100, so the node itself
        // is listed.
        if (!big.empty()) {
            for (const Node* child : big) collectChanges(*child, old, min, containers, home, into);
            return;
        }
    }
    into.push_back(Change{node.path, node.name, g});
}

std::vector<Change> changes(const Node& root, const std::optional<Sizes>& old, std::int64_t min, std::size_t limit,
                            const std::string& home) {
    const std::set<std::string> containers = growthContainers(home);
    std::vector<Change> list;
    // Starts at the children, so the root is never listed as a change itself.
    for (const Node& child : root.children) collectChanges(child, old, min, containers, home, list);
    std::stable_sort(list.begin(), list.end(), [](const Change& a, const Change& b) { return a.bytes > b.bytes; });
    if (list.size() > limit) list.resize(limit);
    return list;
}

}  // namespace DiskUsage
