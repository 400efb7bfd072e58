#pragma once
// Removes folder trees beneath one folder (the home folder, a temporary folder) without
// ever following a symbolic link: the way to the tree is resolved beneath that folder
// with no link allowed, every folder is opened O_NOFOLLOW | O_DIRECTORY relative to the
// one above it, and names go with unlinkat. A link inside the tree goes as one, never
// what it points to. A mount point inside the tree (another file system, or a bind mount
// of a folder or a file, even of the same file system) is never entered nor removed: it
// stays as it is, with the folders that lead to it, and is reported. Everything the user
// may not remove stays too. A folder swapped for a link while the removal runs is met
// as a link. The entries of a big folder are removed by a few threads at once, as
// removing a file may wait on the disk.
//
// Failures come back as texts: the absolute path, ": " and the reason in English
// ("Permission denied", "refused (outside home or a link)", ...). A failure deep inside
// a folder is reported once, where it happened, and the folders above it are left.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace TreeRemover {

namespace fs = std::filesystem;

// What a mount point met inside a tree is said to be, after its path and ": ".
inline constexpr std::string_view mountPointLeft = "a mount point, left alone";

// What a removal could not remove.
struct Outcome {
    std::vector<std::string> failures;     // "PATH: reason", in the order met
    std::vector<std::string> mountPoints;  // absolute paths of the mount points left alone
    friend bool operator==(const Outcome&, const Outcome&) = default;

    // True when everything went.
    bool complete() const { return failures.empty() && mountPoints.empty(); }
    // The failures, then each mount point as "PATH: a mount point, left alone".
    std::vector<std::string> texts() const;
    // Adds what another removal left.
    void add(const Outcome& other);
};

// Removes `relative` (beneath `root`) with everything below it. Nothing there is no
// failure; a mount point there is left alone.
Outcome removeTree(const fs::path& root, const std::string& relative);

// Removes everything inside the folder `relative` (beneath `root`); the folder stays.
Outcome removeContents(const fs::path& root, const std::string& relative);

// The English text of an errno value, whatever the locale.
std::string reason(int code);

}  // namespace TreeRemover
