#pragma once
// Removes folder trees beneath one folder (the home folder, a temporary folder) without
// ever following a symbolic link: the way to the tree is resolved beneath that folder
// with no link allowed, every folder is opened O_NOFOLLOW | O_DIRECTORY relative to the
// one above it, and names go with unlinkat. A link inside the tree goes as one, never
// what it points to; a folder of another file system mounted inside the tree stays, and
// so does everything the user may not remove. A folder swapped for a link while the
// removal runs is met as a link. The entries of a big folder are removed by a few
// threads at once, as removing a file may wait on the disk.
//
// Failures come back as texts: the absolute path, ": " and the reason in English
// ("Permission denied", "refused (another file system)", ...). A failure deep inside a
// folder is reported once, where it happened, and the folders above it are left.

#include <filesystem>
#include <string>
#include <vector>

namespace TreeRemover {

namespace fs = std::filesystem;

// Removes `relative` (beneath `root`) with everything below it. Nothing there is no
// failure.
std::vector<std::string> removeTree(const fs::path& root, const std::string& relative);

// Removes everything inside the folder `relative` (beneath `root`); the folder stays.
std::vector<std::string> removeContents(const fs::path& root, const std::string& relative);

// The English text of an errno value, whatever the locale.
std::string reason(int code);

}  // namespace TreeRemover
