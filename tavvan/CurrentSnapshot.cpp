/*
 * Serves load snapshots from the stored status when it is recent enough, and otherwise measures,
 * saves and returns a new one. Asking for a fresh snapshot skips the stored one but still saves
 * the result, so later callers can reuse it.
 */
#include "tavvan/CurrentSnapshot.hpp"

#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Snapshot/Sampler.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"

namespace tavvan {

namespace {
constexpr double maxStatusAge = 5.0;
constexpr double snapshotMeasureSeconds = 1.0;
}  // namespace

namespace {

VantorSnapshot measuredAndSaved(double seconds) {
    VantorSnapshot snapshot = Sampler::measure(seconds, VantorConfig::load());
    VantorStore::saveStatus(snapshot);
    return snapshot;
}

}  // namespace

VantorSnapshot storedOrMeasured(double maxAge, double seconds) {
    if (auto cached = VantorStore::cachedStatus(maxAge)) return *cached;
    return measuredAndSaved(seconds);
}

VantorSnapshot currentSnapshot(bool fresh) {
    return fresh ? measuredAndSaved(snapshotMeasureSeconds) : storedOrMeasured(maxStatusAge, snapshotMeasureSeconds);
}

}  // namespace tavvan
