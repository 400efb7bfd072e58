#pragma once
// How many of the machine's cores are performance cores and how many efficiency cores.

#include "Platform/HostStats.hpp"

#include <string>
#include <vector>

struct CoreClusters {
    int performance = 0;
    int efficiency = 0;

    // One kind of core of the processor and how many logical CPUs it has.
    struct Level {
        std::string name;
        int cores = 0;
    };

    // The clusters of this machine, worked out once per process on first use (safe to
    // call first from several threads at once).
    static const CoreClusters& current();
    // The logical CPUs that are efficiency cores on this machine, ascending; read once
    // together with current(). Empty on a processor with one kind of core.
    static const std::vector<int>& efficiencyCpus();

    // The efficiency cores are the cores of the levels named exactly "Efficiency"; every
    // other core is a performance core. There is always at least one performance core and
    // never more than `logical` − 1 efficiency cores.
    static CoreClusters from(const std::vector<Level>& levels, int logical);

    // The levels of a hybrid processor: "Efficiency" with its efficiency cores first,
    // then "Performance"; none on a processor with one kind of core.
    static std::vector<Level> levels(const HostStats::CoreKinds& kinds);

    friend bool operator==(const CoreClusters&, const CoreClusters&) = default;
};
