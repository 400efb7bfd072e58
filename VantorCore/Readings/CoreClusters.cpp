#include "VantorCore/Readings/CoreClusters.hpp"

#include <algorithm>

namespace {

struct HostCores {
    HostStats::CoreKinds kinds;
    CoreClusters clusters;
};

const HostCores& hostCores() {
    // A function-local static is initialised exactly once, even under concurrent first use.
    static const HostCores host = [] {
        const HostRoots roots;
        HostCores h;
        h.kinds = HostStats::readCoreKinds(roots.sys);
        h.clusters = CoreClusters::from(CoreClusters::levels(h.kinds), HostStats::activeProcessorCount(roots.sys));
        return h;
    }();
    return host;
}

}  // namespace

const CoreClusters& CoreClusters::current() { return hostCores().clusters; }

const std::vector<int>& CoreClusters::efficiencyCpus() { return hostCores().kinds.efficiency; }

CoreClusters CoreClusters::from(const std::vector<Level>& levels, int logical) {
    long long efficiencyCores = 0;
    for (const Level& level : levels) {
        if (level.name == "Efficiency") efficiencyCores += std::max(level.cores, 0);
    }
    long long n = logical;
    CoreClusters clusters;
    clusters.performance = static_cast<int>(std::max(n - efficiencyCores, 1LL));
    clusters.efficiency = static_cast<int>(std::min(std::max(n - 1, 0LL), efficiencyCores));
    return clusters;
}

std::vector<CoreClusters::Level> CoreClusters::levels(const HostStats::CoreKinds& kinds) {
    // On hybrid Intel processors the kernel lists the Atom (efficiency) cores and the Core
    // (performance) cores as two processor-event devices, each with its CPU list.
    std::vector<Level> out;
    if (kinds.efficiency.empty()) return out;
    out.push_back(Level{"Efficiency", static_cast<int>(kinds.efficiency.size())});
    out.push_back(Level{"Performance", static_cast<int>(kinds.performance.size())});
    return out;
}
