#pragma once
// Whether a process is Tavrin Kelvane, the only parent `tavvan nettrail` runs under: its
// program (a " (deleted)" mark cut off) is a file named "tavrin-kelvane" beside this tool,
// or in the build tree's "../Tavrin_Kelvane/" as seen from this tool's folder, and it runs
// as this user. A check against mistakes, not a boundary: any program of the same user can
// start a copy of the application and talk through it.

#include <cstdint>
#include <filesystem>

namespace tavvan {

// `tool`: this tool's own program, links resolved.
bool parentIsApplication(const std::filesystem::path& procRoot, std::int32_t pid, const std::filesystem::path& tool);

}  // namespace tavvan
