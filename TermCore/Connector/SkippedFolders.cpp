/*
 * Matches a bare folder name byte for byte against a fixed list: "build" is skipped, while "Build"
 * and "src/build" are not.
 */
#include "TermCore/Connector/SkippedFolders.hpp"

#include <algorithm>
#include <array>

bool isSkippedFolder(std::string_view name) {
    static constexpr std::array<std::string_view, 11> skipped{".git", "node_modules", "DerivedData", ".build", "Pods",
                                                             ".swiftpm", "build", "dist", ".next", "__pycache__", ".venv"};
    return std::find(skipped.begin(), skipped.end(), name) != skipped.end();
}
