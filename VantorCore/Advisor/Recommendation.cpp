/*
 * Works out what the machine can still take at a load level and puts it into words. The usable
 * memory comes first, because the job count depends on it; jobs, threads and the two filtered
 * lists follow, and the advice comes last, as it is built from those results. The critical level
 * bypasses the budgets and gets no jobs and one thread. The helpers share no state: they read
 * their inputs and return new values.
 */
#include "VantorCore/Advisor/Recommendation.hpp"

#include "VantorCore/Advisor/Advisor.hpp"
#include "VantorCore/Advisor/NumberText.hpp"

#include <algorithm>
#include <cmath>

namespace {

bool neverSuggested(const AppGroup& app, const VantorConfig& config) {
    // An app without a bundle ID cannot be matched against the list, so it stays eligible.
    if (!app.bundleID) return false;
    return std::find(config.neverSuggest.begin(), config.neverSuggest.end(), *app.bundleID) !=
           config.neverSuggest.end();
}

std::vector<AppGroup> candidatesOf(const std::vector<AppGroup>& apps, const VantorConfig& config) {
    std::vector<AppGroup> out;
    for (const AppGroup& app : apps) {
        // Nothing is sorted here: the first matches are kept, so the order of the incoming apps
        // decides which ones make it into the list.
        if (out.size() == Recommendation::keptCandidates) break;
        if (app.category != ProcessCategory::userApp || neverSuggested(app, config)) continue;
        // Either limit is enough: an app at 30 % CPU with little memory qualifies, and so does an
        // idle one holding exactly 1 GiB.
        if (app.cpuPercent >= Recommendation::heavyCPUPercent || app.memoryBytes >= Recommendation::heavyAppBytes)
            out.push_back(app);
    }
    return out;
}

std::vector<ProcessSample> heavyTasks(const std::vector<ProcessSample>& aiTasks) {
    std::vector<ProcessSample> out;
    for (const ProcessSample& task : aiTasks) {
        if (out.size() == Recommendation::keptTasks) break;
        if (task.cpuPercent >= Recommendation::heavyCPUPercent || task.memoryBytes >= Recommendation::heavyTaskBytes)
            out.push_back(task);
    }
    return out;
}

int parallelJobs(LoadLevel level, const SystemMetrics& metrics, double usableMemory, int slotCeiling) {
    // Half of the free cores may be spent, rounded down: 7 free cores give 3.5 and so a budget of
    // 3.
    const int cpuBudget = NumberText::truncatedInt(metrics.cpu.freeCores * 0.5);
    const int memoryBudget =
        NumberText::truncatedInt(usableMemory / static_cast<double>(Recommendation::memoryPerJob));
    const int performanceCap = std::max(metrics.cpu.performanceCores, 1);
    const int ceiling = std::max(slotCeiling, 1);
    // The tightest limit wins. With 9 GiB usable the memory budget is 3 (9 / 2.5 = 3.6), so a
    // ceiling of 4, 8 performance cores and a CPU budget of 5 still give 3 jobs.
    int jobs = std::min({ceiling, performanceCap, memoryBudget, cpuBudget});
    // The ceiling and the performance cap are at least 1, so only a budget can pull the minimum
    // below zero; that becomes 0 jobs.
    if (std::min(memoryBudget, cpuBudget) < 0) jobs = 0;
    // Busy efficiency cores cut the count to one job but do not raise a count of 0, and an absent
    // reading changes nothing.
    if (auto efficiency = metrics.cpu.efficiencyUsage();
        efficiency && *efficiency >= Recommendation::efficiencyLimit && jobs > 0)
        jobs = 1;
    // An overloaded machine may be offered 0 jobs. The milder levels get at least 1, even when a
    // budget came out as 0.
    if (level == LoadLevel::overloaded) return jobs == 0 ? 0 : 1;
    return std::max(jobs, 1);
}

int buildThreads(const SystemMetrics& metrics, int runningJobs) {
    const int cores = metrics.cpu.logicalCores;
    // The cores are split among the running jobs, with 0 jobs counted as 1 to avoid dividing by
    // zero. 12 cores and 3 jobs give 4 threads each; with 2.5 free cores, rounded to 3, the result
    // is 3.
    const int perJob = std::max(cores / std::max(runningJobs, 1), 1);
    const int threads = std::min({perJob, cores, NumberText::roundedInt(metrics.cpu.freeCores)});
    return std::max(threads, 1);
}

// Parts beyond the limit are dropped without any mark: 8 hung names with a limit of 6 list the
// first six.
std::string joined(const std::vector<std::string>& parts, size_t limit) {
    std::string out;
    for (size_t i = 0; i < parts.size() && i < limit; ++i) {
        if (i > 0) out += ", ";
        out += parts[i];
    }
    return out;
}

std::string levelLine(LoadLevel level, int jobs, int threads) {
    switch (level) {
        case LoadLevel::ok:
            return "Capacity available: up to " + std::to_string(jobs) + " heavy job(s) in parallel, " +
                   std::to_string(threads) + " build thread(s).";
        case LoadLevel::busy:
            return "Mac is busy: run at most " + std::to_string(jobs) +
                   " heavy job(s) at a time; prefer sequential builds/tests.";
        case LoadLevel::overloaded:
            return "Mac is overloaded: do not start parallel builds, simulators or sub-agents; finish or stop running "
                   "work first, or call wait_for_capacity.";
        // Leaves the switch for the text after it, so a value outside the enum also gets the
        // strictest advice.
        case LoadLevel::critical:
            break;
    }
    return "Mac is critically loaded: start nothing heavy. Stop your own stale/runaway processes (kill_ai_process) "
           "and wait (wait_for_capacity).";
}

}  // namespace

Recommendation Recommendation::make(LoadLevel level, const SystemMetrics& metrics,
                                    std::optional<double> bootFreeGigabytes, bool simulatorHung,
                                    const std::vector<AppGroup>& apps,
                                    const std::vector<ProcessSample>& aiTasks, const std::vector<std::string>& hung,
                                    const VantorConfig& config, int slotCeiling, int runningJobs) {
    Recommendation r;
    // The available memory already holds the page cache, of which only half counts as
    // usable: the other half is taken off.
    r.freeMemoryBytes = std::max(static_cast<double>(metrics.memory.availableBytes) -
                                     cachedShare * static_cast<double>(metrics.memory.cachedBytes),
                                 0.0);
    if (level == LoadLevel::critical) {
        r.jobs = 0;
        r.threads = 1;
    } else {
        r.jobs = parallelJobs(level, metrics, r.freeMemoryBytes, slotCeiling);
        r.threads = buildThreads(metrics, runningJobs);
    }
    r.quitCandidates = candidatesOf(apps, config);
    r.heavyAITasks = heavyTasks(aiTasks);

    r.advice.push_back(levelLine(level, r.jobs, r.threads));
    // The candidates are collected at every level, but the advice mentions them only from busy
    // upwards, and names fewer than are kept.
    if (level >= LoadLevel::busy && !r.quitCandidates.empty()) {
        std::vector<std::string> named;
        for (const AppGroup& app : r.quitCandidates) named.push_back(Advisor::appText(app));
        r.advice.push_back("Heavy apps of the owner (not AI): " + joined(named, namedCandidates) +
                           ". You may propose quitting them with suggest_quit_apps; never kill them yourself.");
    }
    if (bootFreeGigabytes && *bootFreeGigabytes < lowDiskGigabytes) {
        r.advice.push_back(
            "Disk is low: tell the owner; avoid large downloads/builds; call disk_usage (grew_recently: what took the "
            "space lately; advice: what can safely go) and cleanup_preview, then ask with suggest_cleanup; never "
            "delete files yourself.");
    }
    // The simulator advice replaces the general line about hung processes, which needs at least
    // three of them, the same limit as hungGroup in LoadRules.cpp.
    if (simulatorHung) {
        r.advice.push_back(
            "The iOS Simulator looks hung (its processes are stuck in the kernel), which slows the whole Mac: do not "
            "boot simulators or run UI tests; ask the owner to quit Simulator or run `xcrun simctl shutdown all` (if "
            "that hangs too, a restart fixes it).");
    } else if (hung.size() > 2) {
        r.advice.push_back("Processes hung in the kernel: " + joined(hung, namedHung) +
                           ". Usually a stuck disk image or network volume; avoid touching it.");
    }
    if (metrics.lowPowerMode) r.advice.push_back("Low Power Mode is on: CPU is slower than usual.");
    return r;
}
