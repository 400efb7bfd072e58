#pragma once
// The metric history ("history.json") and the load trace ("trace.json") in the data
// directory.

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"

#include <cstdint>
#include <filesystem>

namespace VantorStore {

namespace fs = std::filesystem;

// A trace file larger than this is not read.
inline constexpr std::uint64_t largestTrace = 8388608;

fs::path historyFile();
fs::path traceFile();

// Writes the history's points alone, oldest first (the totals are not kept). A failure,
// or a point holding a number that is not finite, leaves the previous file.
void saveHistory(const MetricHistory& history);
void saveHistory(const MetricHistory& history, const fs::path& file);

// The history rebuilt from the stored points, totals included; empty when the file is
// missing, unreadable or not an array of points.
MetricHistory loadHistory();
MetricHistory loadHistory(const fs::path& file);

// Writes the whole trace; failures leave the previous file.
void saveTrace(const LoadTrace& trace);
void saveTrace(const LoadTrace& trace, const fs::path& file);

// The stored trace trimmed to `now`; empty when the file is missing, unreadable, not a
// regular file, larger than `largestTrace` or undecodable (a run at an unknown level
// included).
LoadTrace loadTrace(Date now);
LoadTrace loadTrace(Date now, const fs::path& file);

}  // namespace VantorStore
