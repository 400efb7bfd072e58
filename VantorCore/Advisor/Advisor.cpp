/*
 * Turns one sample into an assessment: LoadRules gives the reasons that fired, the most severe of
 * them sets the level, and Recommendation works out jobs, threads, advice and candidates from that
 * level. assess then gathers both results into one Assessment. The other functions turn single
 * figures into shares or text and keep no state.
 */
#include "VantorCore/Advisor/Advisor.hpp"

#include "VantorCore/Advisor/LoadRules.hpp"
#include "VantorCore/Advisor/NumberText.hpp"
#include "VantorCore/Advisor/Recommendation.hpp"

namespace {

constexpr double gibibyte = 1073741824.0;  // 2^30

bool endsWith(const std::string& text, std::string_view suffix) {
    // The size test must come first: for a text shorter than the suffix the subtraction would wrap
    // around and compare would throw.
    return text.size() >= suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0;
}

}  // namespace

namespace Advisor {

Assessment assess(const SystemMetrics& metrics, const std::vector<AppGroup>& apps,
                  const std::vector<ProcessSample>& aiTasks, const std::vector<std::string>& hung,
                  const VantorConfig& config, int slotCeiling, int runningJobs) {
    const std::vector<LoadReason> fired = LoadRules::fired(metrics, hung);
    // A sample that fires no rule keeps this level.
    LoadLevel level = LoadLevel::ok;
    for (const LoadReason& r : fired) {
        if (r.level > level) level = r.level;
    }

    const std::optional<double> boot = bootFreeGigabytes(metrics);
    const bool simulator = simulatorHung(hung);
    Recommendation plan = Recommendation::make(level, metrics, boot, simulator, apps, aiTasks, hung, config,
                                               slotCeiling, runningJobs);

    Assessment a;
    a.level = level;
    // Both optional lists must exist before the loop writes through them; with no reasons they end
    // up present but empty.
    a.reasonsEn.emplace();
    a.reasonsHe.emplace();
    for (LoadReason& r : LoadRules::ordered(fired)) {
        a.reasons.push_back(std::move(r.reason));
        a.reasonsEn->push_back(std::move(r.en));
        a.reasonsRu.push_back(std::move(r.ru));
        a.reasonsHe->push_back(std::move(r.he));
    }
    a.recommendedParallelJobs = plan.jobs;
    a.recommendedBuildThreads = plan.threads;
    a.advice = std::move(plan.advice);
    a.quitCandidates = std::move(plan.quitCandidates);
    a.heavyAITasks = std::move(plan.heavyAITasks);
    a.hungProcesses = hung;
    a.freeCores = metrics.cpu.freeCores;
    a.freeMemoryBytes = plan.freeMemoryBytes;
    return a;
}

double impact(double cpuPercent, std::uint64_t memoryBytes, const SystemMetrics& metrics) {
    const int cores = metrics.cpu.logicalCores;
    // CPU counts 100 per core: on 8 cores 400% gives 0.5, and 8 GiB of 16 GiB adds 0.5, so the
    // impact is 1.0. A core count of 0 or less is taken as one core.
    const double cpuDivisor = cores <= 0 ? 100.0 : 100.0 * cores;
    const double total = metrics.memory.totalBytes == 0 ? 1.0 : static_cast<double>(metrics.memory.totalBytes);
    return cpuPercent / cpuDivisor + static_cast<double>(memoryBytes) / total;
}

std::string percentText(double fraction) { return NumberText::rounded(fraction * 100) + "%"; }

std::string appText(const AppGroup& app) {
    return app.name + " (" + NumberText::fixed1(app.cpuPercent) + "% CPU, " + memoryText(app.memoryBytes) + ")";
}

std::string memoryText(std::uint64_t bytes) {
    // The shift cuts rather than rounds: one byte less than 1 GiB shows as "1023 MB", while
    // 1610612736 bytes show as "1.5 GB".
    if (bytes < (1ULL << 30)) return std::to_string(bytes >> 20) + " MB";
    return NumberText::fixed1(static_cast<double>(bytes) / gibibyte) + " GB";
}

std::optional<double> bootFreeGigabytes(const SystemMetrics& metrics) {
    auto boot = metrics.bootVolume();
    if (!boot) return std::nullopt;
    return static_cast<double>(boot->freeBytes) / gibibyte;
}

bool simulatorHung(const std::vector<std::string>& hung) {
    for (const std::string& name : hung) {
        if (endsWith(name, "_sim") || name == "simdiskimaged") return true;
    }
    return false;
}

}  // namespace Advisor
