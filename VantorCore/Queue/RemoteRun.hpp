#pragma once
// Which queued jobs stay on this machine although the agent allowed another one: release,
// signing and install steps never leave, and a command that was too big for a lending
// machine is not sent there again for three days. Neither rule ever fails.

#include "Platform/Clock.hpp"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace RemoteRun {

// Why the command must run here, as one line; nothing when it may run elsewhere. Looks
// only at the words of the command.
std::optional<std::string> refusal(const std::vector<std::string>& command);

}  // namespace RemoteRun

namespace RemoteTooBig {

// Seconds a remembered command keeps counting: 3 days.
inline constexpr double keep = 259200.0;

// remote-too-big.json in the data directory.
std::filesystem::path fileURL(const std::filesystem::path& dataDirectory);

// Records that the command of this project went over a lender's memory ceiling at `now`.
// Failures leave the previous file as it was.
void remember(const std::string& repoKey, const std::string& command, Date now);
void remember(const std::filesystem::path& dataDirectory, const std::string& repoKey, const std::string& command,
              Date now);

// When the pair was last remembered, if that is less than `keep` before `now`.
std::optional<Date> since(const std::string& repoKey, const std::string& command, Date now);
std::optional<Date> since(const std::filesystem::path& dataDirectory, const std::string& repoKey,
                          const std::string& command, Date now);

}  // namespace RemoteTooBig
