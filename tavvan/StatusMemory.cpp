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

// The snapshot status.json holds now, decoded only when its bytes are new to the memory.
const std::shared_ptr<const VantorSnapshot>& StatusMemory::stored() {
    std::optional<std::string> bytes = Files::read(VantorStore::statusFile());
    if (!bytes) {
        snapshot_.reset();
        bytes_.clear();
    } else if (!snapshot_ || *bytes != bytes_) {
        std::optional<VantorSnapshot> decoded = Json::fromJson<VantorSnapshot>(*bytes, Json::Form::store);
        snapshot_ = decoded ? std::make_shared<const VantorSnapshot>(std::move(*decoded)) : nullptr;
        bytes_ = snapshot_ ? std::move(*bytes) : std::string();
        ++document_;
    }
    return snapshot_;
}

VantorSnapshot StatusMemory::current() { return *currentShared().snapshot; }

StatusMemory::Shared StatusMemory::currentShared() {
    std::lock_guard lock(mutex_);
    if (const std::shared_ptr<const VantorSnapshot>& snapshot = stored(); snapshot && freshEnough(*snapshot))
        return {snapshot, document_};
    // Missing, undecodable or too old: measured anew, as without the memory.
    return {std::make_shared<const VantorSnapshot>(currentSnapshot(false)), std::nullopt};
}

void StatusMemory::warm() {
    std::lock_guard lock(mutex_);
    stored();
}

StatusMemory& statusMemory() {
    static StatusMemory memory;
    return memory;
}

}  // namespace tavvan
