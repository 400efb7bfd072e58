#pragma once
// The load snapshot a long-running tool server answers from: as currentSnapshot(false),
// with status.json's decoded form kept between calls while the file is the very same one
// (device, inode, size, modification and change times), so a file that has not changed is
// not read and decoded again. Its freshness is judged at every call, as before; a file
// changed moments before it was read is read again next time.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>
#include <mutex>
#include <optional>

namespace tavvan {

class StatusMemory {
public:
    VantorSnapshot current();

    // Which status.json a decoded snapshot came from.
    struct Stamp {
        std::uint64_t device = 0;
        std::uint64_t inode = 0;
        std::int64_t size = 0;
        std::int64_t modifiedSeconds = 0;
        std::int64_t modifiedNanoseconds = 0;
        std::int64_t changedSeconds = 0;
        std::int64_t changedNanoseconds = 0;
        bool operator==(const Stamp&) const = default;
    };

private:
    std::mutex mutex_;
    std::optional<Stamp> stamp_;
    std::optional<VantorSnapshot> snapshot_;
};

// The one memory of this process.
StatusMemory& statusMemory();

}  // namespace tavvan
