#pragma once
// Whether a backup is running, asked of `tmutil status`. Linux keeps no such program in a
// fixed place: a compatible one is looked up on PATH. Without one no backup can run, so
// the answer is false rather than unknown (unknown would keep every disk from being read).

#include <optional>
#include <string>
#include <string_view>

namespace TimeMachineStatus {

// How long `tmutil` may take before it is killed.
inline constexpr double deadline = 10;

// The first trimmed line beginning "Running =" decides: true when it holds "= 1", else
// false; absent without such a line.
std::optional<bool> parse(std::string_view output);

// Runs `program status` (an absolute path; empty: there is no tmutil, answer false).
// Absent when it cannot start, is killed at the deadline or prints no "Running =" line.
std::optional<bool> running(const std::string& program);

// The same with tmutil from this process's PATH.
std::optional<bool> running();

}  // namespace TimeMachineStatus
