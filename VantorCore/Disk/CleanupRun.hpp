#pragma once
// Removes the items a caller names, as a fresh preview finds them at that moment: each
// by its removal kind, every path kept inside the home folder by the tree remover, one
// action-log line per cleaned item when asked.

#include "Platform/TreeRemover.hpp"
#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <cstdint>
#include <string>
#include <vector>

namespace Cleanup {

// Seconds each measurement of the run's preview may take.
inline constexpr double runMeasureTimeout = 60;

// `ids`: duplicates count once, order does not matter. `actor` and `detail` go into the
// action-log lines; `allowAdmin`: whether items that need the administrator may go;
// `processes`: where the preview reads the running programs (this machine unless told).
Result run(const std::vector<std::string>& ids, const std::string& actor, const std::string& detail,
           const VantorConfig& config, bool logActions, bool allowAdmin, const ProcessTable::Source& processes = {});

// The free bytes of the home folder's volume for an ordinary user; 0 when unreadable.
std::int64_t freeBytes();

// Removes one path of an item by `removal` (contents, delete or trash; nothing for the
// others) and answers what stayed: the error texts and the mount points left alone. A
// path that is not safe is refused.
TreeRemover::Outcome removePath(const std::string& path, Removal removal);

}  // namespace Cleanup
