#pragma once
// Uninstalling applications: the installed applications, the files they left in the
// user's folders, removing both and keeping what could not be removed for a retry.
//
// Linux applications have no bundles. An application here is what its install place
// holds, its `path` standing in for a bundle:
//   - a folder of ~/Applications, ~/.local/opt, /opt or /usr/lib/<app> that holds a
//     desktop entry's program or a program named like the folder (one level of plain
//     folders is looked into, as /Applications/Utilities is on the other system);
//   - an AppImage file (~/Applications, ~/.local/opt, ~/.local/bin);
//   - a snap (/snap/<name>) or a Flatpak (<installation>/app/<id>).
// The desktop file id, Flatpak id or snap name stands in for the bundle identifier. The
// user's "Library" is the XDG config, cache, data and state homes, with ~/.var/app as
// the sandbox containers.
//
// Every operation is a free function that blocks until it is done; callers run them off
// the GUI thread.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Relocation/ProtectedApps.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

namespace Uninstall {

struct App {
    std::string name;
    std::string path;
    std::optional<std::string> bundleID;  // desktop file id, Flatpak id or snap name
    std::optional<std::string> version;
    std::optional<std::int64_t> bytes;  // absent until measured
    std::optional<Date> lastUsed;       // when the program that starts it was last read; absent when unknown
    bool running = false;

    friend bool operator==(const App&, const App&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("name", self.name)("path", self.path)("bundleID", self.bundleID)("version", self.version)(
            "bytes", self.bytes)("lastUsed", self.lastUsed)("running", self.running);
    }
};

struct Leftover {
    std::string path;
    std::string folder;                 // the library folder it was found in, relative to home
    std::optional<std::int64_t> bytes;  // absent when not measured
    bool byName = false;                // found by the application's name alone

    friend bool operator==(const Leftover&, const Leftover&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("folder", self.folder)("bytes", self.bytes)("byName", self.byName);
    }
};

// An item that was not removed.
struct Failure {
    enum class Kind {
        protected_,  // "protected": access denied inside a sandbox container (~/.var/app)
        permission,  // access denied elsewhere
        gone,        // a chosen leftover was not found again
        refused,     // outside the user's library, or reached through a link
        other,
    };

    std::string path;
    std::string reason;
    Kind kind = Kind::other;
    std::string app;

    friend bool operator==(const Failure&, const Failure&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("reason", self.reason)("kind", self.kind)("app", self.app);
    }
};

std::string_view rawValue(Failure::Kind kind);
std::optional<Failure::Kind> kindFrom(std::string_view raw);
void jsonEncode(Json::Writer& w, const Failure::Kind& kind);
void jsonDecode(const Json::Value& v, Failure::Kind& kind);

// The outcome of a run or a retry.
struct Result {
    std::vector<std::string> trashed;  // every path removed, in removal order
    std::vector<std::string> deleted;  // those of `trashed` deleted at once
    std::int64_t bytes = 0;
    std::vector<std::string> errors;  // "PATH: reason", in the order met
    std::vector<Failure> failures;
    std::vector<std::string> leftAlone;  // mount points met while deleting, kept where they are

    friend bool operator==(const Result&, const Result&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("trashed", self.trashed)("deleted", self.deleted)("bytes", self.bytes)("errors", self.errors)(
            "failures", self.failures)("leftAlone", self.leftAlone);
    }
};

// Why a removal step failed: the errno behind it (0 when none) and its English text.
struct Error : std::runtime_error {
    Error(const std::string& what, int code) : std::runtime_error(what), code(code) {}
    int code = 0;
};

// The default folders searched, "~" standing for the home folder: /opt, /usr/lib, /snap,
// the system's Flatpaks, ~/Applications, ~/.local/opt, ~/.local/bin and the user's
// Flatpaks.
std::vector<std::string> roots();
// The current user's home folder.
std::string home();
// A root with a leading "~" put in `home`.
std::string expandedRoot(const std::string& root, const std::string& home);

// The places the listing reads besides the roots: the process table, the desktop
// entries' folders and the flatpak program. The defaults are the live system's.
struct Sources {
    std::string procRoot = "/proc";
    // Absent: the live system's desktop-entry folders and PATH.
    std::optional<std::vector<std::string>> applicationFolders;
    // Empty: `flatpak` looked up on PATH.
    std::string flatpak;
};

// The installed applications under `roots`, largest first (an unmeasured one counts 0),
// equal sizes by name in code-point order. Never fails.
std::vector<App> installedApps(bool measure, double timeout, const std::string& home = Uninstall::home(),
                               const std::vector<std::string>& roots = Uninstall::roots());
std::vector<App> installedApps(bool measure, double timeout, const std::string& home,
                               const std::vector<std::string>& roots, const Sources& sources);

// Sets `bytes` of every app (du, each within `timeout` seconds, in parallel).
void measureApps(std::vector<App>& apps, double timeout);

// The one app a query names: by path or identifier (ignoring case) first, then by name
// (ignoring case, also without an extension). None when no single app matches.
std::optional<App> find(std::string_view query, const std::vector<App>& apps);

// The current user's processes that run from the app at `path`: their executable lies
// in it, their APPIMAGE is it, or their Flatpak sandbox was made from it.
std::vector<std::int32_t> processes(const std::string& path);
std::vector<std::int32_t> processes(const std::string& path, const std::string& procRoot);

// The "Library" folders of `home`: the XDG config, cache, data and state homes and
// ~/.var/app, resolved.
struct Library {
    std::string home;  // resolved
    std::string config, cache, data, state, containers;
};
Library libraryOf(const std::string& home);

// The app's leftovers in the user's library, sorted by path; measured when asked
// (never in the containers). Never fails.
std::vector<Leftover> leftovers(const App& app, const std::vector<App>& others, bool measure, double timeout,
                                const std::string& home = Uninstall::home());

// True when `path` lies strictly inside one of the library folders, passes through no
// link, and is none of the folders shared by every app (this system's own folders, the
// trash, keyrings, Flatpak's installation, the desktop-entry folders).
bool isSafeLeftover(const std::string& path, const std::string& home = Uninstall::home());

// A removal step: removes the item, true when it was deleted at once, false when it went
// to the trash. Throws Error.
using Removal = std::function<bool(const std::string& path)>;

// Moves the item at `path` to the user's trash (freedesktop, never a copy). An item
// outside the home folder needs its parent's write access first ("Permission denied"
// otherwise); snaps and the system's Flatpaks are never removed. A user Flatpak is
// uninstalled with `flatpak uninstall --user`. Throws Error.
void moveToTrash(const std::string& path);
// Trashes the item, then removes it from the trash: true when that went, false when it
// stays in the trash. A mount point inside is never entered: it stays in the trash with
// the folders that lead to it, and its path there is added to `leftAlone` when given. A
// user Flatpak is deleted at once. Throws Error.
bool deleteNow(const std::string& path, std::vector<std::string>* leftAlone = nullptr);

// The class of a removal's error for the item at `path`.
Failure::Kind failureKind(const Error& error, const std::string& path);

// Removes the app at `appPath` (one the listing offers and that is not running) and the
// chosen leftovers that a fresh search still finds and that are still safe. Never
// throws: every problem is an error line, and after the app's checks a failure too.
Result run(const std::string& appPath, const std::vector<std::string>& leftovers, const std::string& actor,
           const std::string& detail, bool permanently, const std::string& home = Uninstall::home(),
           const std::vector<std::string>& roots = Uninstall::roots(), bool logActions = true,
           const Removal& remove = {});
Result run(const std::string& appPath, const std::vector<std::string>& leftovers, const std::string& actor,
           const std::string& detail, bool permanently, const std::string& home, const std::vector<std::string>& roots,
           bool logActions, const Removal& remove, const Sources& sources);

// Tries the failures again: an app path only while the listing gives it, anything else
// only while it is a safe leftover.
Result retry(const std::vector<Failure>& failures, bool permanently, const std::string& home = Uninstall::home(),
             bool logActions = true, const Removal& remove = {});
Result retry(const std::vector<Failure>& failures, bool permanently, const std::string& home, bool logActions,
             const Removal& remove, const std::vector<std::string>& roots, const Sources& sources);

// Whether retrying the failure may succeed now: a protected one only when its folder
// (and its "data" folder, when it has one) can be listed.
bool canAccess(const Failure& failure);

// The failures kept in "uninstall-leftovers.json" whose paths still exist; empty when the
// file is missing or does not decode.
std::vector<Failure> savedFailures();
// Replaces the file with the protected, permission and other failures (removes it when
// none is left), under the file's lock; a file that does not decode is set aside first.
void saveFailures(const std::vector<Failure>& failures);
// Changes only the caller's own entries of the file, under its lock, so failures another
// process kept meanwhile stay: the entries whose path is in `replaced` or is the path of
// one of `added` go, then the protected, permission and other ones of `added` follow the
// rest, in their order. Answers the file's entries afterwards (the missing paths left
// out, as savedFailures does); none when the file's lock cannot be taken.
std::optional<std::vector<Failure>> changeFailures(const std::vector<std::string>& replaced, const std::vector<Failure>& added);

}  // namespace Uninstall
