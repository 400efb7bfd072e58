#include "Platform/SocketOwners.hpp"

#include "Platform/ProcFs.hpp"

#include <algorithm>
#include <tuple>
#include <vector>

namespace SocketOwners {

std::unordered_map<std::uint64_t, Owner> find(const std::filesystem::path& procRoot, std::uint32_t uid,
                                              const std::unordered_set<std::uint64_t>& inodes) {
    std::unordered_map<std::uint64_t, Owner> found;
    if (inodes.empty()) return found;
    ProcFs::OpenRoot root(procRoot);
    std::vector<Owner> candidates;
    for (std::int32_t pid : ProcFs::pids(procRoot)) {
        auto stat = ProcFs::stat(root, pid, true);
        if (!stat || stat->kernelThread() || stat->fileOwner != uid) continue;
        candidates.push_back({pid, stat->startTicks, stat->comm});
    }
    std::sort(candidates.begin(), candidates.end(), [](const Owner& a, const Owner& b) {
        return std::tie(a.startTicks, a.pid) > std::tie(b.startTicks, b.pid);
    });
    for (const Owner& candidate : candidates) {
        for (std::uint64_t inode : ProcFs::socketInodes(procRoot, candidate.pid)) {
            if (inodes.contains(inode)) found.try_emplace(inode, candidate);
        }
        if (found.size() == inodes.size()) break;
    }
    return found;
}

}  // namespace SocketOwners
