#include "tavvan/StatusMemory.hpp"

#include "Platform/Clock.hpp"
#include "VantorCore/Snapshot/StatusDocuments.hpp"
#include "tavvan/CurrentSnapshot.hpp"

#include <algorithm>
#include <chrono>
#include <sys/stat.h>

namespace tavvan {

namespace {

// As currentSnapshot reads status.json.
constexpr double maxStatusAge = 5.0;

std::optional<StatusMemory::Stamp> stampOf(const std::filesystem::path& file) {
    struct stat st {};
    if (::stat(file.c_str(), &st) != 0) return std::nullopt;
    return StatusMemory::Stamp{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                               static_cast<std::int64_t>(st.st_size), st.st_mtim.tv_sec, st.st_mtim.tv_nsec,
                               st.st_ctim.tv_sec, st.st_ctim.tv_nsec};
}

// A file replaced within the same tick of the file system's clock may get the inode just
// freed and the same times: only a file last changed a while before it was read is kept.
constexpr auto settled = std::chrono::milliseconds(50);

bool settledBefore(const StatusMemory::Stamp& stamp, std::chrono::system_clock::time_point read) {
    const auto changed = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(stamp.changedSeconds) +
                                                                         std::chrono::nanoseconds(stamp.changedNanoseconds)));
    const auto modified = std::chrono::system_clock::time_point(
        std::chrono::duration_cast<std::chrono::system_clock::duration>(std::chrono::seconds(stamp.modifiedSeconds) +
                                                                         std::chrono::nanoseconds(stamp.modifiedNanoseconds)));
    return read - std::max(changed, modified) >= settled;
}

bool freshEnough(const VantorSnapshot& snapshot) {
    return maxStatusAge >= std::chrono::duration<double>(Clock::now() - snapshot.metrics.timestamp).count();
}

}  // namespace

VantorSnapshot StatusMemory::current() {
    std::lock_guard lock(mutex_);
    const std::filesystem::path file = VantorStore::statusFile();
    const auto readAt = std::chrono::system_clock::now();
    const std::optional<Stamp> before = stampOf(file);
    if (before && before == stamp_ && snapshot_ && freshEnough(*snapshot_)) return *snapshot_;
    stamp_.reset();
    snapshot_.reset();
    if (std::optional<VantorSnapshot> stored = VantorStore::cachedStatus(maxStatusAge)) {
        // Kept only when the file read is the one stamped: not replaced meanwhile.
        if (before && settledBefore(*before, readAt) && stampOf(file) == before) {
            stamp_ = before;
            snapshot_ = *stored;
        }
        return *stored;
    }
    return currentSnapshot(false);
}

StatusMemory& statusMemory() {
    static StatusMemory memory;
    return memory;
}

}  // namespace tavvan
