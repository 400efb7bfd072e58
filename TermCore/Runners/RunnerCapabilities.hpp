#pragma once
// The toolchains this machine offers to paired machines' jobs, as capability words:
// "swift", "node", "python3" when a login shell finds them, "xcode" when the active
// developer folder lies in an application bundle, "simulator" when it does and an iOS
// simulator runtime is there. Each outside program runs bounded; one that is missing or
// hangs only leaves out the words that depend on it.

#include <optional>
#include <string>
#include <vector>

namespace RunnerCapabilities {

// The words from the outputs of `command -v swift node python3`, `xcode-select -p` and
// `xcrun simctl list runtimes` (nothing: that run failed or was not made).
std::vector<std::string> fromOutputs(const std::optional<std::string>& commands, const std::optional<std::string>& developerFolder,
                                     const std::optional<std::string>& runtimes);

// Runs the three programs (xcode-select and xcrun looked up on PATH) and gives the words.
std::vector<std::string> probe();

}  // namespace RunnerCapabilities
