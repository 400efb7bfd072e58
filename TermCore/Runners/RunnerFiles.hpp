#pragma once
// Placing a received file or link beneath a root folder: every step goes through the
// root's descriptor without following any symbolic link on the way (openat2 beneath, no
// links), so neither ".." nor a link, however chained, reaches outside the root.

#include "Platform/BeneathFiles.hpp"

#include <filesystem>
#include <stdexcept>
#include <string>

namespace RunnerFiles {

// Why a file was not placed; its text begins with the path handed in.
struct Refusal : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The folder the path's last piece goes in, opened beneath `root` (O_PATH), with missing
// folders made (0755). Throws Refusal.
BeneathFiles::Descriptor folderFor(const std::string& path, const std::filesystem::path& root);

// The last piece of a valid path.
std::string lastPiece(const std::string& path);

// Throws Refusal when a folder stands at `name` in `folder`.
void checkNotFolder(const std::string& path, int folder, const std::string& name);

// False for a target that is empty, absolute, holds NUL or climbs above the root when read
// from the link's folder, piece by piece.
bool linkStaysInside(const std::string& path, const std::string& target);

// Makes the link with its target exactly as given; a link whose target the kernel resolves
// outside the root (through earlier links too) is removed again. Throws Refusal.
void placeLink(const std::string& path, const std::string& target, const std::filesystem::path& root);

// The results folder of a job (0700, with the folders above it).
void makeResultsFolder(const std::filesystem::path& folder);
// Removes the results folder with all it holds, following no link; failures are ignored.
void removeResults(const std::filesystem::path& folder);

// ".qv-" + 8 random upper-case hexadecimal digits + ".tmp".
std::string temporaryName();

}  // namespace RunnerFiles
