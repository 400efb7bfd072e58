#pragma once
// Reads of a process that can block for as long as that process is stuck in the kernel
// (its command line needs its memory), run under a deadline so that one stuck process
// never holds up the attribution of the flows behind it. Each read runs on a worker
// thread; the caller waits at most `deadline` seconds and then answers none. A read that
// passed its deadline counts as stuck until it returns; its late answer is dropped. While
// `stuckLimit` reads are stuck, every further read answers none at once without starting.
//
// The readers it hands out share one count of stuck reads and stay usable after this
// object is gone. Any thread may call them.

#include "VantorCore/Readings/ProcessDetailsQueue.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

class NetTrailBoundedReads {
public:
    using Reader = std::function<std::optional<std::string>(std::int32_t pid)>;

    static constexpr double standardDeadline = 1.0;
    static constexpr std::size_t standardStuckLimit = 8;

    explicit NetTrailBoundedReads(double deadline = standardDeadline, std::size_t stuckLimit = standardStuckLimit);

    // `reader` run under the deadline and the shared stuck limit. The reader must not
    // throw; one that does answers none.
    Reader bound(Reader reader) const;

    // Reads past their deadline that have not returned yet.
    std::size_t stuck() const;

private:
    struct Shared;
    std::shared_ptr<Shared> shared_;
};
