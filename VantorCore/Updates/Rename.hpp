#pragma once
// The product's former name, and a copy still installed under it moved to the current one.
//
// An installed copy is a link ROOT/<file> to its release folder ROOT/<file>-<version>/
// (ROOT being /opt or ~/.local/opt); a copy of the former name is laid out the same way
// under "tavrin-vantor". A program cannot safely move the folder it runs from, so the move
// is left to a small shell script that waits for the running program to end, renames the
// release folder, puts the current link in place of the former one, keeps the
// command-line tool's link and the desktop entries naming the copy, and starts it again.

#include "Platform/UserDefaults.hpp"

#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>
#include <vector>

namespace Rename {

inline const std::string oldName = "Tavrin Vantor";
inline const std::string oldAppFile = "tavrin-vantor";
// The install name of the product now (its first file name).
inline const std::string newAppFile = "tavrin-kelvane";

// The shell that runs the move could not be started.
struct RenameError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// What the start-up keeps in the user defaults: the build that last tried, when (seconds
// since 1970), and whether the copy was started at login before it was moved.
inline constexpr const char* triedKey = "renameTried";
inline constexpr const char* triedAtKey = "renameTriedAt";
inline constexpr const char* loginItemKey = "renameLoginItem";
inline constexpr double retryAfter = 3600;

// Whether the build `build` may try the move at `now`: not when that build tried less than
// an hour ago (a time ahead of the clock counts as long ago).
bool due(const UserDefaults& defaults, const std::string& build, double now);

// The release folder to move the running copy's release folder `folder` to: for
// ROOT/tavrin-vantor-VERSION, ROOT/tavrin-kelvane-VERSION, when ROOT is one of `roots`
// (compared as text), this user may write to it, and nothing is at the new folder's path
// nor at the current link's ROOT/tavrin-kelvane. None otherwise.
std::optional<std::string> destination(const std::string& folder, const std::vector<std::string>& roots);

// The desktop's entry of a copy under `root`: the user's applications folder for a root in
// the home folder, /usr/local/share/applications otherwise, as the install puts it.
std::string desktopEntry(const std::string& root);

// Starts the move of the release folder `from` to `to` (its sibling) and returns the
// script's pid at once; the script is in a session of its own, its output goes nowhere.
// It waits while process `pid` exists, at most about 30 seconds, then moves the folder
// when nothing is at `to`. After a move, `link` (the command-line tool's) is pointed at the
// moved tool when it pointed exactly at `from`/bin/tavvan (at the current link's tool when it
// pointed at the former link's), the former link ROOT/tavrin-vantor
// goes when it named `from`, ROOT/tavrin-kelvane is made when nothing is there, and the
// Exec and Icon lines of the release's entry and of `entry` that named the copy name it
// under the new names; the moved copy's list of its own files (InstalledFiles) then names
// them where they are, with the current link and `entry` when they are the copy's. Then the
// program is started again from the link (or from `from` when
// nothing moved), unless `relaunch` is false. Throws RenameError when the shell cannot start.
pid_t move(const std::string& from, const std::string& to, pid_t pid, const std::string& link, bool relaunch,
           const std::string& entry);

}  // namespace Rename
