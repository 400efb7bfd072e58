#pragma once
// The attribution's readers on a proc file system: the basic process facts, all of the
// command line (at most 64 KiB, its arguments joined by blanks) and the working folder
// (the cwd link). The root is "/proc" on a live system, a fixture tree in tests.
// readers() runs the command line and folder reads under the process's NetTrailBoundedReads
// (its standard deadline), whose stuck limit they share with every other call under a deadline.

#include "VantorCore/NetTrail/NetTrailAttribution.hpp"

#include <filesystem>
#include <optional>
#include <string>

namespace NetTrailProcesses {

inline constexpr std::size_t argumentsLimit = 64 << 10;

std::optional<std::string> arguments(const std::filesystem::path& procRoot, std::int32_t pid);
std::optional<std::string> folder(const std::filesystem::path& procRoot, std::int32_t pid);

NetTrailAttribution::Readers readers(const std::filesystem::path& procRoot = "/proc");

}  // namespace NetTrailProcesses
