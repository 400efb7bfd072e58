#pragma once
// The size of one folder as the system's `du` tool counts it, measured under a time
// limit.

#include <cstdint>
#include <optional>
#include <string>

// GNU coreutils' du, at the same place as on the other systems the tool runs on.
inline constexpr const char* duProgram = "/usr/bin/du";

// The folder's size in KiB as `du -sk` prints it, or nothing when du could not start,
// did not finish within `timeout` seconds (it is then killed with everything it started)
// or printed no number. du's exit status is not looked at: a total printed despite
// unreadable subfolders counts. Safe to call from several threads at once.
std::optional<std::int64_t> folderSizeWithDu(const std::string& path, double timeout);
// The same with the du at `program`.
std::optional<std::int64_t> folderSizeWithDu(const std::string& path, double timeout, const std::string& program);
