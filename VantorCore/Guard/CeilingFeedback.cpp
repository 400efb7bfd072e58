// What the helper and the exit watcher tell the guard about limited processes.

#include "VantorCore/Guard/OverloadGuard.hpp"

namespace {

// The exit-detail flags: ended for memory, and the two causes that are a shortage of
// memory on the whole machine rather than the process's own limit.
constexpr std::int64_t exitMemory = 0x20000;
constexpr std::int64_t exitMemoryCauses = 0xC0020000LL;

}  // namespace

bool OverloadGuard::isCeilingKill(std::int64_t detail) { return (detail & exitMemoryCauses) == exitMemory; }

void OverloadGuard::helperAnswered(std::int32_t pid, bool ok) {
    if (auto found = limited.find(pid); found != limited.end()) found->second.confirmed = ok;
}

void OverloadGuard::exited(std::int32_t pid, std::int64_t detail) {
    if (auto found = limited.find(pid); found != limited.end()) found->second.ceilingKill = isCeilingKill(detail);
}
