#pragma once
// The load snapshot a long-running tool server answers from: as currentSnapshot(false),
// with status.json's decoded form kept beside the bytes it came from, so a file whose
// bytes have not changed is read but not decoded again. Its freshness is judged at every
// call, as before.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace tavvan {

class StatusMemory {
public:
    VantorSnapshot current();
    // What current() answers, not copied: the stored snapshot with the number of the bytes
    // it was decoded from (equal numbers, equal bytes), or one measured anew (no number).
    struct Shared {
        std::shared_ptr<const VantorSnapshot> snapshot;
        std::optional<std::uint64_t> document;
    };
    Shared currentShared();
    // Reads and decodes status.json if it is there, measuring nothing.
    void warm();

private:
    const std::shared_ptr<const VantorSnapshot>& stored();

    std::mutex mutex_;
    std::string bytes_;
    std::shared_ptr<const VantorSnapshot> snapshot_;  // what bytes_ decode to
    std::uint64_t document_ = 0;                      // counts the bytes decoded
};

// The one memory of this process.
StatusMemory& statusMemory();

}  // namespace tavvan
