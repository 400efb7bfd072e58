#pragma once
// The load snapshot a long-running tool server answers from: as currentSnapshot(false),
// with status.json's decoded form kept beside the bytes it came from, so a file whose
// bytes have not changed is read but not decoded again. Its freshness is judged at every
// call, as before.

#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <mutex>
#include <optional>
#include <string>

namespace tavvan {

class StatusMemory {
public:
    VantorSnapshot current();
    // Reads and decodes status.json if it is there, measuring nothing.
    void warm();

private:
    const std::optional<VantorSnapshot>& stored();

    std::mutex mutex_;
    std::string bytes_;
    std::optional<VantorSnapshot> snapshot_;  // what bytes_ decode to
};

// The one memory of this process.
StatusMemory& statusMemory();

}  // namespace tavvan
