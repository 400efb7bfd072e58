// The guest ceiling in force, as any process sees it: only while the application is
// sampling (status.json fresh) and the guard's file holds one.

#include "VantorCore/Guard/OverloadGuard.hpp"

#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace {

// status.json older than this means the application is not sampling.
constexpr double freshStatus = 60.0;

}  // namespace

std::int64_t OverloadGuard::guestCeilingInForce() { return guestCeilingInForce(VantorStore::directory(), Clock::now()); }

std::int64_t OverloadGuard::guestCeilingInForce(const std::filesystem::path& dataDirectory, Date now) {
    if (!VantorStore::cachedStatus(freshStatus, dataDirectory / "status.json", now)) return 0;
    std::optional<OverloadGuard> record = load(dataDirectory);
    if (!record) return 0;
    return record->guestCeilingMB.value_or(0);
}
