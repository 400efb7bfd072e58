#pragma once
// The two lookups the guard's selection builds once per call from one reading of the
// process table: a pid to its sample, and a parent to its children.

#include "VantorCore/Readings/ProcessSample.hpp"

#include <cstdint>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

namespace GuardTables {

// Pid to sample; when a pid occurs twice the first sample wins. The samples stay owned
// by the caller's list.
using PidTable = std::unordered_map<std::int32_t, const ProcessSample*>;

PidTable pidTable(std::span<const ProcessSample> readings);

// Parent pid to the indexes of its children in the readings, in reading order. A child
// whose parent is not among the readings is still listed under that parent.
class ChildrenTable {
public:
    explicit ChildrenTable(std::span<const ProcessSample> readings);

    // The indexes (into the readings) of the children of `parent`, in reading order.
    std::span<const std::uint32_t> children(std::int32_t parent) const;

private:
    std::vector<std::pair<std::int32_t, std::uint32_t>> byParent_;  // (ppid, index), sorted stably
    std::vector<std::uint32_t> indexes_;
};

}  // namespace GuardTables
