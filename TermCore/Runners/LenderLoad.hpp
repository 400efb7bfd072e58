#pragma once
// What this machine's own work adds to the lending inputs: the CPU its other programs
// take, its memory pressure and whether its own queue holds a job. Guest jobs and what
// they started never count as this machine's own work.

#include "Platform/Clock.hpp"
#include "VantorCore/Lending/LendInputs.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <set>

namespace LenderLoad {

// From the latest status (none: nothing is known to run): the CPU of its AI tasks and
// then of its busiest processes, each pid once, system processes and `guestTree` left
// out, as a share of the whole machine (100: every logical core busy); and its memory
// pressure ("warning" and "critical" count, any other word is normal).
void fromStatus(LendInputs& inputs, const std::optional<VantorSnapshot>& status, const std::set<std::int32_t>& guestTree);

// The same from the store at `now`: a status.json at most a minute old, the guest jobs
// and their process trees, and the live tickets of queue.json.
void add(LendInputs& inputs, Date now);
void add(LendInputs& inputs, const std::filesystem::path& dataDirectory, Date now);

}  // namespace LenderLoad
