#pragma once
// Runs one outside tool of the cleanup (brew, xcrun, osascript) with a hard deadline and
// turns every way of failing into one short English text for the callers' error lists.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Cleanup {

// The deadline of one tool run, in seconds.
inline constexpr double toolDeadline = 120.0;

// Runs `executable` with `arguments` (no shell); `environment` entries are added to the
// inherited environment, replacing inherited ones of the same name. Standard error is
// dropped. When `output` is given and the tool ends in time, it receives the whole
// standard output (also for a non-zero status). Answers nothing on exit status 0, else
// "PATH did not start", "PATH ARGS failed (STATUS)" or "PATH ARGS timed out".
std::optional<std::string> runTool(const std::string& executable, const std::vector<std::string>& arguments,
                                   std::string* output = nullptr,
                                   const std::map<std::string, std::string>& environment = {});

}  // namespace Cleanup
