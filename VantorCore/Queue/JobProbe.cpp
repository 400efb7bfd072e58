/*
 * Measures a job's process tree once for its watcher. A sample reads the process table a single
 * time, derives the tree, the held state and the CPU time from it, and adds disk and output bytes
 * read separately. Held processes come from the caller or, failing that, from the guard's stored
 * state and the guest jobs. The totals are cumulative, so they gain meaning only when JobActivity
 * compares two samples.
 */
#include "VantorCore/Queue/JobProbe.hpp"

#include "Platform/Clock.hpp"
#include "Platform/ProcFs.hpp"
#include "VantorCore/Queue/GuestJobs.hpp"
#include "VantorCore/Queue/ProcessTree.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>
#include <sys/stat.h>

namespace JobProbe {

namespace {

JobQueue::ParentTable parentsOf(const ProcessStates& table) {
    JobQueue::ParentTable parents;
    for (const auto& [pid, state] : table) parents[pid] = state.ppid;
    return parents;
}

bool shownStopped(const ProcessStates& table, std::int32_t pid) {
    auto found = table.find(pid);
    return found != table.end() && found->second.stopped;
}

std::set<std::int32_t> pausedPids(const std::optional<OverloadGuard>& stored) {
    std::set<std::int32_t> pids;
    if (!stored) return pids;
    for (const OverloadGuard::Paused& tree : stored->paused) pids.insert(tree.pids.begin(), tree.pids.end());
    return pids;
}

}  // namespace

ProcessStates processStates(const fs::path& procRoot) {
    ProcessStates table;
    for (std::int32_t pid : ProcFs::pids(procRoot)) {
        std::optional<ProcFs::Stat> stat = ProcFs::stat(procRoot, pid);
        // A process can end between the listing and this read; it is then left out.
        if (!stat) continue;
        // Counting waited-for children keeps the tree's total from falling when a parent reaps a
        // child, since JobActivity takes a drop as activity.
        const std::uint64_t ticks = stat->utimeTicks + stat->stimeTicks + stat->cutimeTicks + stat->cstimeTicks;
        table[pid] = ProcessState{stat->ppid, stat->state == 'T' || stat->state == 't', ProcFs::nanosFromTicks(ticks)};
    }
    return table;
}

bool isHeld(std::int32_t root, const std::vector<std::int32_t>& tree, const ProcessStates& table,
            const std::set<std::int32_t>& held, const OverloadGuard* stored) {
    // With no table no stop can be confirmed, so one held pid anywhere is enough, and JobActivity
    // then counts the step neither as running nor as silent.
    if (table.empty()) return !held.empty();
    for (std::int32_t pid : tree) {
        // Both are needed: a listed pid may be running again, and a stopped process may have been
        // stopped by something else.
        if (held.count(pid) && shownStopped(table, pid)) return true;
    }
    auto rootState = table.find(root);
    if (!stored || !stored->turnDevices || rootState == table.end()) return false;
    // The tool process that holds the job's turn is the root's parent; a paused tree of
    // one of its simulator devices holds the job too.
    auto devices = stored->turnDevices->find(rootState->second.ppid);
    if (devices == stored->turnDevices->end()) return false;
    for (const OverloadGuard::Paused& paused : stored->paused) {
        const auto& pids = devices->second;
        // If root 500 has parent 400 and the turn of 400 lists device process 700, the job is held
        // while the guard has paused the tree of 700 and the table shows 700 stopped.
        if (std::find(pids.begin(), pids.end(), paused.root) != pids.end() && shownStopped(table, paused.root)) return true;
    }
    return false;
}

TreeSample sample(std::int32_t root, const std::vector<int>& outputFDs, const std::optional<std::set<std::int32_t>>& held) {
    // The guest pids are fetched through a function, so the guest jobs file is read only when the
    // caller gave no held set.
    return sample(root, outputFDs, held, {VantorStore::directory(), [] { return GuestJobs::heldPids(); }});
}

TreeSample sample(std::int32_t root, const std::vector<int>& outputFDs, const std::optional<std::set<std::int32_t>>& held,
                  const HeldSources& sources) {
    const ProcessStates table = processStates(ProcFs::defaultRoot);
    TreeSample result;
    result.tree = JobQueue::processTree(root, parentsOf(table));

    std::optional<OverloadGuard> stored;
    std::set<std::int32_t> heldPids;
    if (held) {
        // A caller's set replaces both stored sources, even when it is empty; stored then stays
        // absent and isHeld skips its look at the turn's devices.
        heldPids = *held;
    } else {
        stored = OverloadGuard::load(sources.dataDirectory);
        heldPids = pausedPids(stored);
        if (sources.guestHeldPids) {
            for (std::int32_t pid : sources.guestHeldPids()) heldPids.insert(pid);
        }
    }
    JobActivitySample& s = result.sample;
    s.stopped = isHeld(root, result.tree, table, heldPids, stored ? &*stored : nullptr);

    for (std::int32_t pid : result.tree) {
        if (auto state = table.find(pid); state != table.end()) s.cpuNanos += state->second.cpuNanos;
        if (auto io = ProcFs::io(ProcFs::defaultRoot, pid)) s.diskBytes += io->readBytes + io->writeBytes;
    }
    s.uptime = Clock::monotonicSeconds();
    // The total stays absent when nothing is watched. JobActivity reads absent as 0, so such a job
    // shows activity through CPU and disk alone.
    if (!outputFDs.empty()) {
        std::uint64_t total = 0;
        for (int fd : outputFDs) total += fileSize(fd).value_or(0);
        s.outputBytes = total;
    }
    return result;
}

std::optional<std::uint64_t> fileSize(int fd) {
    struct stat info {};
    // Pipes and terminals have no size that grows with the output, so they give no value and add 0
    // to a sample.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    return static_cast<std::uint64_t>(info.st_size);
}

std::uint64_t footprint(const std::vector<std::int32_t>& pids) {
    std::uint64_t total = 0;
    for (std::int32_t pid : pids) {
        if (auto status = ProcFs::status(ProcFs::defaultRoot, pid)) {
            // Resident file pages are left out. Shared memory counts once for each process that
            // has it resident, so two processes sharing 10 MiB add 20.
            total += status->rssAnon.value_or(0) + status->rssShmem.value_or(0) + status->vmSwap.value_or(0);
        }
    }
    return total;
}

}  // namespace JobProbe
