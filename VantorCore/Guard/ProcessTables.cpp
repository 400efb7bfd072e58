/*
 * Builds two lookups over one span of samples without copying a sample: one holds pointers into
 * the span, the other indexes, so both depend on that span staying in place and in order.
 */
#include "VantorCore/Guard/ProcessTables.hpp"

#include <algorithm>

namespace GuardTables {

PidTable pidTable(std::span<const ProcessSample> readings) {
    PidTable table;
    table.reserve(readings.size());
    for (const ProcessSample& s : readings) table.emplace(s.pid, &s);
    return table;
}

ChildrenTable::ChildrenTable(std::span<const ProcessSample> readings) {
    byParent_.reserve(readings.size());
    for (std::uint32_t i = 0; i < readings.size(); ++i) byParent_.emplace_back(readings[i].ppid, i);
    // Pairs were added by rising index, so stability alone keeps siblings in reading order.
    std::stable_sort(byParent_.begin(), byParent_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    indexes_.reserve(byParent_.size());
    for (const auto& entry : byParent_) indexes_.push_back(entry.second);
}

std::span<const std::uint32_t> ChildrenTable::children(std::int32_t parent) const {
    auto first = std::lower_bound(byParent_.begin(), byParent_.end(), parent,
                                  [](const auto& entry, std::int32_t p) { return entry.first < p; });
    auto last = std::upper_bound(first, byParent_.end(), parent,
                                 [](std::int32_t p, const auto& entry) { return p < entry.first; });
    // Both vectors share one order: parents 5, 1, 5 give indexes 1, 0, 2, and children(5) is the
    // two from position 1.
    const auto from = static_cast<std::size_t>(first - byParent_.begin());
    return {indexes_.data() + from, static_cast<std::size_t>(last - first)};
}

}  // namespace GuardTables
