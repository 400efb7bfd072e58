// The status table agents read.

#include "VantorCore/Compact/CompactStatus.hpp"

#include "VantorCore/Disk/DiskHistory.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

#include <algorithm>

namespace Compact {

namespace {

// Free bytes of the boot volume at or below this make the answer say the disk is low.
constexpr std::int64_t diskLowBelow = 30LL * 1073741824LL;
// Caps the long-CPU entries in every answer, whatever process limit the caller asks for.
constexpr std::size_t longCPUShown = 8;

// Usage comes in as a fraction and goes out as a whole percentage, so 0.256 becomes 26. Free cores
// and loads keep one decimal.
Table cpu(const SystemMetrics::CPU& c) {
    return Table{
        {"usage_percent", roundedPercent(c.usage)},
        {"free_cores", decimal(c.freeCores)},
        {"cores", c.logicalCores},
        {"performance_cores", c.performanceCores},
        {"load_1m", decimal(c.loadAverage1m)},
        {"load_5m", decimal(c.loadAverage5m)},
    };
}

Table memory(const SystemMetrics::Memory& m) {
    // The byte counts are turned into doubles before the division, so that parts of a GiB survive.
    // Swapouts are cut, not rounded: 0.9 per second reads as 0.
    return Table{
        {"total_gb", gib(static_cast<double>(m.totalBytes))},
        {"used_gb", gib(static_cast<double>(m.usedBytes))},
        {"available_gb", gib(static_cast<double>(m.availableBytes))},
        {"cached_gb", gib(static_cast<double>(m.cachedBytes))},
        {"compressed_gb", gib(static_cast<double>(m.compressedBytes))},
        {"swap_used_gb", gib(static_cast<double>(m.swapUsedBytes))},
        {"pressure", m.pressure},
        {"swapouts_per_s", truncated(m.swapOutsPerSecond)},
    };
}

// Keeps the order of the volumes and lists all of them, low or not; the warning about the boot
// volume is built separately in diskLow.
List disks(const std::vector<SystemMetrics::Volume>& volumes) {
    List out;
    for (const SystemMetrics::Volume& v : volumes) {
        out.push_back(Table{
            {"path", v.path},
            {"name", v.name},
            {"free_gb", gib(static_cast<double>(v.freeBytes))},
            {"total_gb", gib(static_cast<double>(v.totalBytes))},
        });
    }
    return out;
}

// Gives the warning entry, or nothing when the boot volume is missing or has enough room. The disk
// history is consulted only after that test, so an ordinary status answer does not pay for it.
std::optional<Table> diskLow(const SystemMetrics& metrics, const Surroundings& around) {
    if (!statusReadsDiskHistory(metrics)) return std::nullopt;
    // Dereferenced below without a check of its own: statusReadsDiskHistory has just returned true
    // for these same metrics, which requires a boot volume. Loosening that test would make these
    // accesses invalid.
    std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
    Table t{
        {"free_gb", gib(static_cast<double>(boot->freeBytes))},
        {"total_gb", gib(static_cast<double>(boot->totalBytes))},
        {"next", "Tell the owner the disk is filling up. Call disk_usage: grew_recently says what took the space "
                 "lately and advice what can safely go; then suggest_cleanup / suggest_uninstall. Never delete "
                 "files yourself."},
    };
    // Compares the current free bytes with the history of this path over the last freeChangeDays
    // days. When no change can be told, both keys are left out and the warning still goes out with
    // its sizes and next step.
    if (std::optional<DiskHistory::FreeChange> change = DiskHistory::freeChange(
            boot->path, freeChangeDays, boot->freeBytes, around.now, around.storeDirectory)) {
        t["free_change_gb"] = gib(static_cast<double>(change->bytes));
        t["free_change_since"] = isoTime(change->since);
    }
    return t;
}

Table health(const Health& h) {
    // The deductions key is present even when there are none, as an empty list beside the score.
    List deductions;
    for (const Health::Deduction& d : h.deductions) deductions.push_back(Table{{"points", d.points}, {"reason", d.reason}});
    return Table{{"score", h.score}, {"deductions", std::move(deductions)}};
}

Table zombies(const ZombieReport& z) {
    List parents;
    for (const ZombieReport::Parent& p : z.parents) {
        parents.push_back(Table{{"pid", p.pid}, {"name", p.name}, {"count", p.count}});
    }
    return Table{{"count", z.count}, {"parents", std::move(parents)}};
}

// Takes the first `limit` samples in the order they arrive, without sorting, so the snapshot's
// order decides which ones are shown. A shorter list is given whole.
List processes(const std::vector<ProcessSample>& samples, std::size_t limit, std::optional<std::int32_t> me) {
    List out;
    for (std::size_t i = 0; i < samples.size() && i < limit; ++i) out.push_back(process(samples[i], me));
    return out;
}

}  // namespace

// Serves both diskLow and callers who want to know beforehand whether a status answer will read
// the history, so the two cannot disagree. The comparison is strict: exactly 30 GiB free does not
// count as low, one byte less does. Without a boot volume the answer is false.
bool statusReadsDiskHistory(const SystemMetrics& metrics) {
    std::optional<SystemMetrics::Volume> boot = metrics.bootVolume();
    return boot && boot->freeBytes < diskLowBelow;
}

// The clock is read once here, so everything in one answer that uses `now` refers to the same
// moment.
Surroundings Surroundings::current() { return Surroundings{Session::myAgent(), VantorStore::directory(), Clock::now()}; }

Table status(const VantorSnapshot& snapshot, int processLimit) {
    return status(snapshot, processLimit, Surroundings::current());
}

// Builds the short form first and adds to it only for a positive process limit. Everything from
// outside the snapshot comes through `around`, so a caller can fix the agent, the data directory
// and the time.
Table status(const VantorSnapshot& snapshot, int processLimit, const Surroundings& around) {
    const SystemMetrics& metrics = snapshot.metrics;
    const Assessment& assessment = snapshot.assessment;
    List reasons(assessment.reasons.begin(), assessment.reasons.end());
    const std::vector<std::string> sentences = advice(snapshot, around.me, around.storeDirectory);

    // These keys are in every answer. Only the number of hung processes is given here. The
    // optional sections below are added only when the snapshot carries them, so a missing key
    // means "not gathered" and not "nothing found".
    Table t{
        {"time", isoTime(metrics.timestamp)},
        {"level", rawValue(assessment.level)},
        {"reasons", std::move(reasons)},
        {"recommended_parallel_jobs", assessment.recommendedParallelJobs},
        {"recommended_build_threads", assessment.recommendedBuildThreads},
        {"advice", List(sentences.begin(), sentences.end())},
        {"cpu", cpu(metrics.cpu)},
        {"memory", memory(metrics.memory)},
        {"disks", disks(metrics.volumes)},
        {"thermal", metrics.thermalState},
        {"hung_processes", assessment.hungProcesses.size()},
        {"low_power_mode", metrics.lowPowerMode},
    };
    if (std::optional<Table> low = diskLow(metrics, around)) t["disk_low"] = std::move(*low);
    if (snapshot.sensors) t["sensors"] = sensors(*snapshot.sensors);
    if (snapshot.health) t["health"] = health(*snapshot.health);
    if (snapshot.zombies) t["zombies"] = zombies(*snapshot.zombies);
    // An empty list is treated like an absent one: the key is left out in both cases.
    if (snapshot.longCPU && !snapshot.longCPU->empty()) {
        List entries;
        for (std::size_t i = 0; i < snapshot.longCPU->size() && i < longCPUShown; ++i) {
            entries.push_back(longCPU((*snapshot.longCPU)[i], around.me));
        }
        t["long_cpu"] = std::move(entries);
    }
    // Has to come before the conversion below: a negative limit turned into an unsigned size would
    // become huge and let every process through.
    if (processLimit <= 0) return t;

    const auto limit = static_cast<std::size_t>(processLimit);
    // The limit applies to each list separately, so a limit of 5 can give 5 processes and 5 AI
    // tasks. A process present in both source lists may appear twice.
    t["top_processes"] = processes(snapshot.processes, limit, around.me);
    t["ai_tasks"] = processes(snapshot.aiTasks, limit, around.me);
    if (around.me) t["your_agent_pid"] = *around.me;
    // Quit candidates are not cut by the process limit; all of the assessment's groups go out, in
    // its order.
    List quit;
    for (const AppGroup& group : assessment.quitCandidates) quit.push_back(app(group));
    t["owner_apps_quit_candidates"] = std::move(quit);
    return t;
}

}  // namespace Compact
