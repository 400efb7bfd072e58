#pragma once
// What could be cleaned now and how big it is, without removing anything: the fixed
// catalogue, the finders' items, the busy programs, the sizes, the 20 MiB floor and the
// order by size.

#include "VantorCore/Config/VantorConfig.hpp"
#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Readings/ProcessReading.hpp"
#include "VantorCore/Readings/ProcessTable.hpp"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Cleanup {

// Items measured below this are dropped from a preview.
inline constexpr std::int64_t smallestItem = 20 * 1024 * 1024;

// The preview. `timeout`: seconds for each size measurement of the parallel pass;
// `userFolders`: whether Desktop, Documents and Downloads may be searched; `processes`:
// where the running programs are read (this machine unless told). Blocks until every
// measurement is done; removes and writes nothing.
std::vector<Item> preview(const VantorConfig& config, double timeout, bool userFolders,
                          const ProcessTable::Source& processes = {});

// An item of `target` for `paths`; skipped when one of its busy programs runs (the first
// of them in ascending order is named).
Item item(const Target& target, std::vector<std::string> paths, const std::set<std::string>& running);

// The names the caller's own running processes go by: each one's kernel command name up
// to its first blank, and the base names of its executable and of its first argument.
// Other users' programs hold back no cache of this user.
std::set<std::string> runningNames(const ProcessTable::Source& processes = {});
// The same over `table`, for the processes of `user`.
std::set<std::string> runningNames(const ProcessMap& table, std::uint32_t user);

// Fills in the sizes of the unmeasured items.
void measure(std::vector<Item>& items, double timeout);

}  // namespace Cleanup
