#pragma once
// The cleanup's outside tools (simctl, brew, ...): run with a hard deadline, their output
// collected when asked for, every failure turned into one English text.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Cleanup {

// How long a tool may run.
inline constexpr double toolDeadline = 120;

// Runs `executable` (an absolute path) with `arguments`, no shell. With `output`, the
// tool's standard output is put there once it ended in time, whatever its status.
// `environment` entries are added to this process's environment (replacing one of the
// same name); empty: the environment as it is. Standard error is dropped. Nothing when
// it exited 0 in time; otherwise "PATH did not start", "PATH ARGS failed (STATUS)" or
// "PATH ARGS timed out".
std::optional<std::string> runTool(const std::string& executable, const std::vector<std::string>& arguments,
                                   std::string* output = nullptr,
                                   const std::map<std::string, std::string>& environment = {},
                                   double deadline = toolDeadline);

}  // namespace Cleanup
