#include "tavvan/CurrentSnapshot.hpp"

#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

namespace tavvan {

namespace {
constexpr double maxStatusAge = 5.0;
constexpr double measureSeconds = 1.0;
}  // namespace

VantorSnapshot currentSnapshot(bool fresh) {
    if (!fresh)
        if (auto cached = VantorStore::cachedStatus(maxStatusAge)) return *cached;
    VantorSnapshot snapshot = Sampler::measure(measureSeconds, VantorConfig::load());
    VantorStore::saveStatus(snapshot);
    return snapshot;
}

}  // namespace tavvan
