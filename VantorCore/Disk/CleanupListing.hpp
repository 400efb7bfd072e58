#pragma once
// The few file-system reads the cleanup finders share: a folder's names in listing
// order, an entry's modification date and kind without following a final link.

#include "Platform/Clock.hpp"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Cleanup {

// The names in a folder, in the order the file system lists them ("." and ".." left
// out); a link is not followed. Absent when the folder cannot be listed.
std::optional<std::vector<std::string>> entryNames(const std::string& folder);

// The file type bits (S_IFMT) of an entry, the entry itself when it is a link; absent
// when it cannot be read.
std::optional<mode_t> entryKind(const std::string& path);

// The modification date of an entry, the entry itself when it is a link.
std::optional<Date> modificationDate(const std::string& path);

// True when `path` leads to a folder, links followed.
bool isFolder(const std::string& path);

// The extension of a name or path, lower-cased: the text after the last "." of its last
// component; empty when there is none or the only "." begins the name.
std::string lowerExtension(const std::string& path);

// A date before any file this system meets.
Date distantPast();

}  // namespace Cleanup
