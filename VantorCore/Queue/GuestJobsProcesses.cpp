// Which processes belong to guest jobs: the stopped ones that are still the same
// processes, and the whole trees under the jobs' roots.

#include "VantorCore/Queue/GuestJobs.hpp"

#include <algorithm>
#include <map>

namespace GuestJobs {

// Pairs each stopped pid with the start time at the same index, so a reused pid, whose start
// differs, drops out.
std::vector<std::int32_t> stillHeld(const std::vector<GuestJob>& jobs, const StartTime& startTime) {
    std::vector<std::int32_t> held;
    for (const GuestJob& job : jobs) {
        if (!job.paused || !job.pausedStarts) continue;
        // The lists come from a file and may differ in length: pids 40, 41, 42 with two start
        // times leave 42 out.
        const std::size_t count = std::min(job.paused->size(), job.pausedStarts->size());
        for (std::size_t i = 0; i < count; ++i) {
            const std::int32_t pid = (*job.paused)[i];
            const std::uint64_t recorded = (*job.pausedStarts)[i];
            // Without the test against 0, an unknown recorded start would match the 0 the probe
            // gives for a process that is gone.
            if (pid >= 2 && recorded != 0 && startTime(pid) == recorded) held.push_back(pid);
        }
    }
    return held;
}

std::set<std::int32_t> trees(const std::set<std::int32_t>& roots, const JobQueue::ParentTable& parents) {
    if (roots.empty()) return {};
    std::map<std::int32_t, std::vector<std::int32_t>> children;
    // The table maps child to parent; turned round, it gives the children directly.
    for (const auto& [pid, parent] : parents) children[parent].push_back(pid);
    std::vector<std::int32_t> stack(roots.begin(), roots.end());
    std::set<std::int32_t> found;
    while (!stack.empty()) {
        const std::int32_t pid = stack.back();
        stack.pop_back();
        // Skipping a pid already found ends the walk even if the parents form a loop.
        if (!found.insert(pid).second) continue;
        if (auto kids = children.find(pid); kids != children.end()) {
            stack.insert(stack.end(), kids->second.begin(), kids->second.end());
        }
    }
    return found;
}

}  // namespace GuestJobs
