#include "VantorCore/Disk/WalkWidth.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

namespace DiskUsage {

namespace {

constexpr std::int64_t enoughWaits = 16;
constexpr std::int64_t enoughCalls = 4096;
constexpr std::size_t fewestReads = 8;
constexpr std::chrono::nanoseconds seekingRead = std::chrono::milliseconds(3);
constexpr double mostWaiting = 0.95;  // a walk that only waits still has work between the waits

// Whether the device takes milliseconds for each read; none when too few waits tell.
std::optional<bool> seeking(std::vector<std::chrono::nanoseconds> perRead) {
    if (perRead.size() < fewestReads) return std::nullopt;
    const auto middle = perRead.begin() + static_cast<std::ptrdiff_t>(perRead.size() / 2);
    std::nth_element(perRead.begin(), middle, perRead.end());
    return *middle >= seekingRead;
}

// The share of the threads' time spent waiting for the device.
double waitingShare(const WalkWaits& seen) {
    if (seen.called.count() <= 0) return 0;
    return std::clamp(static_cast<double>(seen.waited.count()) / static_cast<double>(seen.called.count()), 0.0,
                      mostWaiting);
}

}  // namespace

void WalkWaits::add(const WalkWaits& other) {
    calls += other.calls;
    waits += other.waits;
    called += other.called;
    waited += other.waited;
    perRead.insert(perRead.end(), other.perRead.begin(), other.perRead.end());
}

bool WalkWaits::full() const { return waits >= enoughWaits || calls >= enoughCalls; }

WalkWidth walkWidth(const WalkWaits& seen, const WalkWidth& before, const WalkLimits& limits) {
    if (seeking(seen.perRead).value_or(before.seeks)) return WalkWidth{limits.seeking, true};
    const double wanted = std::round(static_cast<double>(limits.cores) / (1.0 - waitingShare(seen)));
    return WalkWidth{std::clamp(static_cast<int>(wanted), limits.cores, std::max(limits.cores, limits.most)), false};
}

}  // namespace DiskUsage
