#pragma once
// The command-line tool that comes with the application: `tavvan` beside the program
// (an installed copy), else the build tree's `../tavvan/tavvan`; none when neither is an
// executable file.

#include <filesystem>
#include <optional>

namespace EmbeddedTool {

std::optional<std::filesystem::path> find(const std::filesystem::path& programFolder);

// The same beside this running program (/proc/self/exe).
std::optional<std::filesystem::path> ofThisProgram();

}  // namespace EmbeddedTool
