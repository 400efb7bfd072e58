/*
 * Answers the guard's questions by walking the parent links of one set of samples. climb goes up
 * to the ancestor that identifies a group, while trees and guestOwners go down from given roots
 * through a children table. pauseCandidate and releaseGroup group by that top ancestor and then
 * scan for one winner, so their groups depend on the samples passed in: a missing ancestor splits
 * a tree. Parent links may form a loop, so each walk remembers the pids it has visited.
 */
#include "VantorCore/Guard/GuardSelection.hpp"

#include <algorithm>
#include <iterator>
#include <unordered_map>
#include <unordered_set>

namespace GuardSelection {

namespace {

// Pids reached while climbing; a short list while the chain is short, a hash set after.
class Reached {
public:
    // Returns false for a pid already reached. The 33rd pid copies the whole list into the hash
    // set, which alone is consulted and extended from then on.
    bool insert(std::int32_t pid) {
        if (many_.empty()) {
            if (std::find(few_.begin(), few_.end(), pid) != few_.end()) return false;
            few_.push_back(pid);
            if (few_.size() > 32) many_.insert(few_.begin(), few_.end());
            return true;
        }
        return many_.insert(pid).second;
    }

private:
    std::vector<std::int32_t> few_;
    std::unordered_set<std::int32_t> many_;
};

// With 30 under 20 under 10, and the parent of 10 not in the table, the result is 10. In a loop of
// 5 and 6 the climb stops before repeating a pid: from 5 it gives 6, from 6 it gives 5.
std::int32_t climb(std::int32_t pid, std::int32_t parent, const GuardTables::PidTable& table) {
    Reached reached;
    reached.insert(pid);
    while (true) {
        auto up = table.find(parent);
        if (up == table.end() || !reached.insert(parent)) return pid;
        pid = parent;
        parent = up->second->ppid;
    }
}

// Saturates at the maximum, as a wrapped sum would make a huge tree look small.
std::uint64_t plus(std::uint64_t a, std::uint64_t b) {
    std::uint64_t sum = 0;
    return __builtin_add_overflow(a, b, &sum) ? UINT64_MAX : sum;
}

// The samples that pass, copied into a list sized once.
template <class Keep> std::vector<ProcessSample> kept(std::span<const ProcessSample> readings, Keep keep) {
    std::vector<ProcessSample> found;
    // The predicate runs twice per sample, so it must give the same answer both times.
    found.reserve(static_cast<std::size_t>(std::count_if(readings.begin(), readings.end(), keep)));
    std::copy_if(readings.begin(), readings.end(), std::back_inserter(found), keep);
    return found;
}

}  // namespace

std::vector<ProcessSample> aiTasks(std::span<const ProcessSample> readings) {
    return kept(readings, [](const ProcessSample& s) { return s.category == ProcessCategory::aiTask; });
}

bool isOwnProcess(const ProcessSample& sample) {
    if (sample.name == "tavvan" || sample.name == "Tavrin Kelvane" || sample.name == "tavrin-kelvane") return true;
    return sample.path.find("/Tavrin Kelvane.app/") != std::string::npos ||
           sample.path.find("/Tavrin Vantor.app/") != std::string::npos;
}

std::vector<ProcessSample> withoutOwn(std::span<const ProcessSample> readings) {
    return kept(readings, [](const ProcessSample& s) { return !isOwnProcess(s); });
}

std::int32_t topAncestor(const ProcessSample& sample, const GuardTables::PidTable& table) {
    // Only the parent is looked up, so the sample itself need not be in the table.
    return climb(sample.pid, sample.ppid, table);
}

std::int32_t topAncestor(std::int32_t pid, const GuardTables::PidTable& table) {
    auto found = table.find(pid);
    return found == table.end() ? pid : climb(pid, found->second->ppid, table);
}

std::set<std::int32_t> trees(const std::set<std::int32_t>& roots, std::span<const ProcessSample> readings) {
    std::set<std::int32_t> result;
    if (roots.empty()) return result;
    const GuardTables::ChildrenTable children(readings);
    std::vector<std::int32_t> stack;
    for (const ProcessSample& s : readings) {
        if (roots.count(s.pid)) stack.push_back(s.pid);
    }
    while (!stack.empty()) {
        const std::int32_t pid = stack.back();
        stack.pop_back();
        // Covers loops as well as roots lying inside one another's trees.
        if (!result.insert(pid).second) continue;
        // Children are indexes into readings, so the table must be built from the same span.
        for (std::uint32_t child : children.children(pid)) stack.push_back(readings[child].pid);
    }
    return result;
}

std::map<std::int32_t, std::int32_t> guestOwners(const std::set<std::int32_t>& guestRoots,
                                                 std::span<const ProcessSample> readings) {
    std::map<std::int32_t, std::int32_t> owners;
    if (guestRoots.empty()) return owners;
    const GuardTables::ChildrenTable children(readings);
    std::set<std::int32_t> present;  // ascending
    for (const ProcessSample& s : readings) {
        if (guestRoots.count(s.pid)) present.insert(s.pid);
    }
    std::vector<std::int32_t> stack;
    for (std::int32_t root : present) {
        stack.assign(1, root);
        while (!stack.empty()) {
            const std::int32_t pid = stack.back();
            stack.pop_back();
            // The first claim stands, and ascending roots make it the smallest. If 200 lies under
            // 100, the walk from 100 takes its whole subtree and the one from 200 ends at once; if
            // 100 lies under 200, the second walk passes over what 100 holds.
            if (!owners.emplace(pid, root).second) continue;
            for (std::uint32_t child : children.children(pid)) stack.push_back(readings[child].pid);
        }
    }
    return owners;
}

std::optional<PauseCandidate> pauseCandidate(std::span<const ProcessSample> tasks,
                                             const std::set<std::int32_t>& excluding) {
    // Built from all tasks, own processes included, so an own process can still link its children
    // into one tree and be its root without being among the pids to stop.
    const GuardTables::PidTable table = GuardTables::pidTable(tasks);
    struct Group {
        std::int32_t root;
        std::uint64_t bytes = 0;
        const ProcessSample* largest = nullptr;
        std::vector<std::int32_t> pids;
    };
    std::vector<Group> groups;
    std::unordered_map<std::int32_t, std::size_t> byRoot;
    byRoot.reserve(tasks.size());
    for (const ProcessSample& s : tasks) {
        if (isOwnProcess(s)) continue;
        const std::int32_t root = topAncestor(s, table);
        if (excluding.count(root)) continue;
        // The index is taken before the group is appended and so points at the new one; for a
        // known root the existing index is returned.
        auto [at, added] = byRoot.emplace(root, groups.size());
        if (added) groups.push_back(Group{root, 0, nullptr, {}});
        Group& g = groups[at->second];
        g.bytes = plus(g.bytes, s.memoryBytes);
        if (!g.largest || s.memoryBytes > g.largest->memoryBytes) g.largest = &s;
        g.pids.push_back(s.pid);
    }
    const Group* chosen = nullptr;
    for (const Group& g : groups) {
        if (!chosen || g.bytes > chosen->bytes) chosen = &g;
    }
    // The sum decides, not a single process: 600 MiB and 500 MiB together qualify.
    if (!chosen || chosen->bytes < pauseThresholdBytes) return std::nullopt;
    PauseCandidate candidate{chosen->root, chosen->largest->name, chosen->pids, chosen->bytes};
    std::sort(candidate.pids.begin(), candidate.pids.end());
    return candidate;
}

std::set<std::int32_t> releaseGroup(std::span<const ProcessSample> tasks, const std::set<std::int32_t>& demoted,
                                    const std::map<std::int32_t, Date>& demotedAt) {
    if (demoted.empty()) return {};
    const GuardTables::PidTable table = GuardTables::pidTable(tasks);
    struct Group {
        std::optional<Date> earliest;  // none: earlier than any real time
        std::set<std::int32_t> pids;
    };
    std::map<std::int32_t, Group> groups;
    for (std::int32_t pid : demoted) {
        Group& g = groups[topAncestor(pid, table)];
        g.pids.insert(pid);
        // A group is dated by its oldest demotion, so children recorded later do not make it look
        // recent. Pids without a time are skipped.
        if (auto at = demotedAt.find(pid); at != demotedAt.end() && (!g.earliest || at->second < *g.earliest)) {
            g.earliest = at->second;
        }
    }
    // Groups are met in ascending root order, so on equal times the later (larger) root wins.
    const Group* chosen = nullptr;
    for (const auto& [root, g] : groups) {
        // An empty time compares below any real one. With roots 10, 20 and 30 slowed at minutes 0,
        // 5 and 5, root 30 is chosen.
        if (!chosen || !(g.earliest < chosen->earliest)) chosen = &g;
    }
    return chosen->pids;
}

}  // namespace GuardSelection
