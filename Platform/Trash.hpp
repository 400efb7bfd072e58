#pragma once
// The user's trash as freedesktop.org describes it: the home trash ($XDG_DATA_HOME/Trash)
// for what lies on the home trash's file system; for what lies on another file system,
// "$top/.Trash/$uid" when "$top/.Trash" is a sticky folder (not a link), else
// "$top/.Trash-$uid", made 0700 and refused when it is a link or not the user's. The
// item is renamed into the trash's "files" folder after its ".trashinfo" was created
// exclusively in "info"; it is never copied. Every folder of the trash is opened without
// following a link.

#include <ctime>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace Trash {

namespace fs = std::filesystem;

// Why an item could not be trashed, in English (a C-locale errno text or a refusal).
struct TrashError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Where the trash is looked for: the home trash folder and the user who owns the
// trashes of other file systems.
struct Place {
    fs::path homeTrash;  // $XDG_DATA_HOME/Trash
    uid_t uid = 0;
    static Place current();
};

// Moves the file, folder or link at `path` (an absolute path; a final link is moved as
// the link) into the trash. Throws TrashError. Returns where it went.
fs::path moveToTrash(const fs::path& path);
fs::path moveToTrash(const fs::path& path, const Place& place, std::time_t now);
// The same for `relative` beneath `root`, reached without following any link on the way.
fs::path moveToTrash(const fs::path& root, const std::string& relative, const Place& place, std::time_t now);

// The ".trashinfo" text for an item: its original path percent-encoded (relative to the
// top of its file system for a trash there) and the deletion date in local time.
std::string infoText(const std::string& originalPath, std::time_t now);

}  // namespace Trash
