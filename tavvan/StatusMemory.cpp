#include "tavvan/StatusMemory.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "tavvan/CurrentSnapshot.hpp"

#include <chrono>

namespace tavvan {

namespace {

// As currentSnapshot reads status.json.
constexpr double maxStatusAge = 5.0;

bool freshEnough(const VantorSnapshot& snapshot) {
    return maxStatusAge >= std::chrono::duration<double>(Clock::now() - snapshot.metrics.timestamp).count();
}

}  // namespace

VantorSnapshot StatusMemory::current() {
    std::lock_guard lock(mutex_);
    std::optional<std::string> bytes = Files::read(VantorStore::statusFile());
    if (bytes && snapshot_ && *bytes == bytes_) {
        if (freshEnough(*snapshot_)) return *snapshot_;
    } else if (bytes) {
        snapshot_ = Json::fromJson<VantorSnapshot>(*bytes, Json::Form::store);
        bytes_ = snapshot_ ? std::move(*bytes) : std::string();
        if (snapshot_ && freshEnough(*snapshot_)) return *snapshot_;
    }
    // Missing, undecodable or too old: measured anew, as without the memory.
    return currentSnapshot(false);
}

StatusMemory& statusMemory() {
    static StatusMemory memory;
    return memory;
}

}  // namespace tavvan
