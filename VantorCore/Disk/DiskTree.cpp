// Operations on a scan tree: the sizes of its upper part by path, looking a folder up by
// its path, and grafting a later scan of one folder into the tree.

#include "VantorCore/Disk/DiskUsage.hpp"

#include <algorithm>

namespace DiskUsage {

namespace {

void visit(const Node& node, std::int64_t minBytes, int depth, int level, Sizes& into) {
    if (node.lock || node.bytes < minBytes) return;
    into[node.path] = node.bytes;
    if (level >= depth) return;
    for (const Node& child : node.children) visit(child, minBytes, depth, level + 1, into);
}

bool leadsTo(const std::string& folder, const std::string& path) {
    return path == folder || path.starts_with(folder + "/");
}

}  // namespace

Sizes sizeMap(const Node& node, std::int64_t minBytes, int depth) {
    Sizes sizes;
    visit(node, minBytes, depth, 0, sizes);
    return sizes;
}

const Node* find(const std::string& path, const Node& node) {
    if (node.path == path) return &node;
    for (const Node& child : node.children) {
        if (!leadsTo(child.path, path)) continue;
        if (const Node* found = find(path, child)) return found;
    }
    return nullptr;
}

bool graft(const Node& sub, Node& tree) {
    if (tree.path == sub.path) {
        tree = sub;
        return true;
    }
    for (Node& child : tree.children) {
        if (!leadsTo(child.path, sub.path)) continue;
        const std::int64_t bytes = child.bytes, recent = child.recentBytes;
        if (!graft(sub, child)) continue;
        tree.bytes += child.bytes - bytes;
        tree.recentBytes += child.recentBytes - recent;
        std::stable_sort(tree.children.begin(), tree.children.end(),
                         [](const Node& a, const Node& b) { return a.bytes > b.bytes; });
        return true;
    }
    return false;
}

}  // namespace DiskUsage
