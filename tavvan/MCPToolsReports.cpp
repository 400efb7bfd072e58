// The report tools: where the disk space goes and what the system did before.

#include "tavvan/MCPTools.hpp"

#include "VantorCore/Actions/DiskReport.hpp"
#include "VantorCore/Compact/CompactOwnerTools.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Store/ActionLog.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace MCPTools {

namespace {

constexpr double reportMeasureSeconds = 0.1;
constexpr double cacheTimeout = 20.0;
constexpr double gibibyte = 1024.0 * 1024.0 * 1024.0;
constexpr std::int64_t defaultHistory = 30;
constexpr std::int64_t longestHistory = 200;

// Gigabytes unrounded, in the shortest form that reads back as the same number.
double exactGB(std::int64_t bytes) { return static_cast<double>(bytes) / gibibyte; }

}  // namespace

// Written with the JSON library, not the compact values: the volume figures are not
// rounded. Its objects keep their keys sorted and leave "/" unescaped, as the compact
// answers do.
Result diskReport(const Arguments&) {
    const VantorSnapshot snapshot = Sampler::measure(reportMeasureSeconds, VantorConfig::load());
    nlohmann::json volumes = nlohmann::json::array();
    for (const SystemMetrics::Volume& volume : snapshot.metrics.volumes)
        volumes.push_back({{"path", volume.path},
                           {"name", volume.name},
                           {"free_gb", exactGB(volume.freeBytes)},
                           {"total_gb", exactGB(volume.totalBytes)}});
    nlohmann::json caches = nlohmann::json::array();
    for (const DiskReport::Entry& entry : DiskReport::measure(cacheTimeout)) {
        nlohmann::json size = nullptr;
        if (entry.bytes) size = std::round(exactGB(*entry.bytes) * 10) / 10;
        caches.push_back({{"path", entry.path}, {"size_gb", size}, {"how_to_clean", entry.note}});
    }
    const nlohmann::json report{{"volumes", volumes}, {"regenerable_caches", caches}};
    return {report.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), false};
}

Result actionHistory(const Arguments& arguments) {
    const std::int64_t limit =
        std::clamp<std::int64_t>(MCPServer::intArgument("limit", arguments).value_or(defaultHistory), 1, longestHistory);
    Compact::List actions;
    for (const VantorStore::Action& action : VantorStore::recentActions(static_cast<int>(limit)))
        actions.emplace_back(Compact::action(action));
    return {Compact::json(actions), false};
}

}  // namespace MCPTools
