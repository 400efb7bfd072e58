#pragma once
// The list an installed copy keeps of its own files, in its release folder at
// share/tavrin-kelvane/installed-files: one absolute path a line, naming every file and
// link of the release folder, what the copy has outside it (its link, the desktop's entry)
// and, last, the list itself. Removing the copy is removing what the list names and the
// folders that leaves empty, without the build folder. `cmake --install` writes the list of
// the copy it installs; an update and the move from the former name write it for the copy
// they put in place, naming its files where they are then.

#include <optional>
#include <string>
#include <vector>

namespace InstalledFiles {

// Where the list is, relative to the release folder.
inline constexpr const char* listPath = "share/tavrin-kelvane/installed-files";

// The list's text for the release folder `folder` once it is at `at` (the same folder
// under its final name): `outside` first, then every entry beneath `folder` but its
// folders and a list already there, named beneath `at` in name order, then the list. None
// when the folder cannot be walked whole.
std::optional<std::string> text(const std::string& folder, const std::string& at, const std::vector<std::string>& outside);

// Writes that list into `folder` (0644, replaced whole); false when it cannot be written.
bool write(const std::string& folder, const std::string& at, const std::vector<std::string>& outside);

// Whether the desktop entry `entry` is a plain file that starts `program`: the entry of
// the copy whose program that is, which its list may name.
bool entryStarts(const std::string& entry, const std::string& program);

}  // namespace InstalledFiles
