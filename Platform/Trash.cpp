/*
 * Moves an item into a trash by renaming it, which works only within one file system, so the
 * item's device decides which trash is used. The public calls check the path and open its parent
 * folder; moveFrom then picks the home trash or one at the top of the item's file system, writes
 * the info file and renames. The info file comes first because creating it claims the name; it is
 * taken back when the rename fails. Failures leave as TrashError, and the work is done relative to
 * open descriptors where it can be.
 */
#include "Platform/Trash.hpp"

#include "Platform/BeneathFiles.hpp"
#include "Platform/Files.hpp"
#include "Platform/Paths.hpp"
#include "Platform/TreeRemover.hpp"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <linux/fs.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

namespace Trash {

namespace {

using BeneathFiles::Descriptor;

// More names than this for one item in one trash: give up.
constexpr int mostNames = 10000;

[[noreturn]] void fail(const fs::path& path, const std::string& why) { throw TrashError(path.string() + ": " + why); }

struct Chosen {
    Descriptor folder;      // the trash folder holding "files" and "info"
    fs::path where;         // its path
    // Absolute for the home trash, relative to the top of the file system for the others, so that
    // it still fits when that file system is mounted elsewhere.
    std::string original;   // the path written into the info file
};

// A folder `name` inside `parent`, made with `mode` when missing, opened without
// following a link; refused when it is a link, not a folder or (with `owner`) another
// user's or open to others.
std::optional<Descriptor> ownFolder(int parent, const std::string& name, mode_t mode, std::optional<uid_t> owner) {
    // An existing folder makes this fail, which is fine: the open and the checks below decide
    // whether it can be used.
    const bool made = ::mkdirat(parent, name.c_str(), mode) == 0;
    Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder) return std::nullopt;
    // mkdirat applies the umask, which may have taken bits off; only a folder made here is
    // corrected, never one found.
    if (made) ::fchmod(folder.get(), mode);
    struct stat st {};
    if (::fstat(folder.get(), &st) != 0) return std::nullopt;
    // The check is on the opened folder, so swapping the name afterwards changes nothing. A folder
    // with mode 0755 is refused, since 0755 & 077 is 055.
    if (owner && (st.st_uid != *owner || (st.st_mode & 077) != 0)) return std::nullopt;
    return folder;
}

// The top of the file system that holds `path`: the highest folder above it on the
// same device.
fs::path topOf(const fs::path& path, dev_t device) {
    // For "/mnt/usb/a/b.txt" with a file system mounted at "/mnt/usb", the walk starts at
    // "/mnt/usb/a", climbs to "/mnt/usb" and stops there because "/mnt" is on another device. At
    // "/" there is no relative path left and the loop ends.
    fs::path top = path.parent_path();
    while (top.has_relative_path()) {
        struct stat st {};
        const fs::path up = top.parent_path();
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != device) break;
        top = up;
    }
    return top;
}

// Gives nothing, rather than throwing, when the home trash cannot be made or opened or lies on
// another device than the item; the caller then turns to topTrash. The folder is created even if
// the device then turns out not to match.
std::optional<Chosen> homeTrash(const fs::path& path, dev_t device, const Place& place) {
    if (!Files::createDirectories(place.homeTrash, 0700)) return std::nullopt;
    Descriptor folder(::open(place.homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!folder || ::fstat(folder.get(), &st) != 0 || st.st_dev != device) return std::nullopt;
    return Chosen{std::move(folder), place.homeTrash, path.string()};
}

// The last resort, so it throws where homeTrash would return nothing.
Chosen topTrash(const fs::path& path, dev_t device, const Place& place) {
    const fs::path top = topOf(path, device);
    Descriptor topFolder(::open(top.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!topFolder) fail(path, "no trash on its file system (" + TreeRemover::reason(errno) + ")");
    const std::string uid = std::to_string(place.uid);
    // With top "/mnt/usb", "/mnt/usb/a/b.txt" becomes "a/b.txt".
    const std::string original = path.lexically_relative(top).string();
    struct stat shared {};
    if (::fstatat(topFolder.get(), ".Trash", &shared, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(shared.st_mode) &&
        (shared.st_mode & S_ISVTX) != 0) {
        Descriptor sharedFolder(::openat(topFolder.get(), ".Trash", O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (sharedFolder) {
            // An unusable folder in the shared trash is no error; control falls through to the
            // user's own ".Trash-" folder below.
            if (auto own = ownFolder(sharedFolder.get(), uid, 0700, place.uid))
                return Chosen{std::move(*own), top / ".Trash" / uid, original};
        }
    }
    const std::string name = ".Trash-" + uid;
    auto own = ownFolder(topFolder.get(), name, 0700, place.uid);
    if (!own) fail(path, "refused (" + (top / name).string() + " is a link, not a folder or not the user's)");
    return Chosen{std::move(*own), top / name, original};
}

std::string percentEncoded(const std::string& path) {
    std::string out;
    // The bytes must be unsigned: a negative char would break isalnum and print more than two hex
    // digits. A space becomes "%20", and a two-byte UTF-8 letter becomes two escapes. Slashes
    // stay, so the path keeps its shape.
    for (unsigned char c : path) {
        if (std::isalnum(c) || c == '/' || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            // Holds the percent sign, two digits and the terminating null.
            char escaped[4];
            std::snprintf(escaped, sizeof escaped, "%%%02X", c);
            out += escaped;
        }
    }
    return out;
}

}  // namespace

Place Place::current() { return Place{Paths::dataHome() / "Trash", ::getuid()}; }

std::string infoText(const std::string& originalPath, std::time_t now) {
    std::tm local{};
    ::localtime_r(&now, &local);
    char date[32];
    std::strftime(date, sizeof date, "%Y-%m-%dT%H:%M:%S", &local);
    return "[Trash Info]\nPath=" + percentEncoded(originalPath) + "\nDeletionDate=" + date + "\n";
}

namespace {

fs::path moveFrom(const Descriptor& parent, const fs::path& path, const Place& place, std::time_t now) {
    const std::string base = path.filename().string();
    struct stat item {};
    // The item itself is looked at, not a link's target, because the link is what gets renamed and
    // its device is the one that counts.
    if (::fstatat(parent.get(), base.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0) fail(path, TreeRemover::reason(errno));

    std::optional<Chosen> chosen = homeTrash(path, item.st_dev, place);
    if (!chosen) chosen = topTrash(path, item.st_dev, place);
    // No owner is asked for here: the folder above has already been opened and chosen, and only
    // links and non-folders are refused.
    auto files = ownFolder(chosen->folder.get(), "files", 0700, std::nullopt);
    auto info = ownFolder(chosen->folder.get(), "info", 0700, std::nullopt);
    if (!files || !info) fail(path, "refused (" + chosen->where.string() + " has no usable files and info folders)");

    const std::string text = infoText(chosen->original, now);
    for (int n = 1; n <= mostNames; ++n) {
        // The names tried for "a.txt" are "a.txt", "a.txt.2", "a.txt.3" and so on.
        const std::string name = n == 1 ? base : base + "." + std::to_string(n);
        const std::string infoName = name + ".trashinfo";
        // O_EXCL makes creation fail if the name is taken, so two removals running at once cannot
        // both claim it.
        Descriptor infoFile(::openat(info->get(), infoName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        if (!infoFile) {
            if (errno == EEXIST) continue;
            fail(path, TreeRemover::reason(errno));
        }
        if (!Files::writeAll(infoFile.get(), text)) {
            // Saved before the clean-up, as unlinkat may overwrite errno.
            const int error = errno;
            ::unlinkat(info->get(), infoName.c_str(), 0);
            fail(path, TreeRemover::reason(error));
        }
        // RENAME_NOREPLACE keeps an item already in the trash from being overwritten; a plain
        // rename could replace it silently.
        if (::renameat2(parent.get(), base.c_str(), files->get(), name.c_str(), RENAME_NOREPLACE) == 0)
            return chosen->where / "files" / name;
        const int error = errno;
        ::unlinkat(info->get(), infoName.c_str(), 0);
        if (error == EEXIST) continue;  // a file of that name without its info: the next name
        fail(path, TreeRemover::reason(error));
    }
    fail(path, "refused (too many items of that name in the trash)");
}

// An absolute path with a name at its end.
fs::path checked(const fs::path& given) {
    // Normalizing keeps a trailing slash, which leaves the file name empty, so "/home/a/" is
    // refused like "/" is.
    const fs::path path = given.lexically_normal();
    const std::string base = path.filename().string();
    if (!path.is_absolute() || base.empty() || base == "." || base == "..") fail(given, "refused (not an absolute path)");
    return path;
}

}  // namespace

fs::path moveToTrash(const fs::path& path) { return moveToTrash(path, Place::current(), std::time(nullptr)); }

fs::path moveToTrash(const fs::path& given, const Place& place, std::time_t now) {
    const fs::path path = checked(given);
    // Links on the way to the parent are followed here, unlike in the overload that takes a root.
    // O_PATH is enough, since the descriptor only serves as a starting point for names.
    Descriptor parent(::open(path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!parent) fail(path, TreeRemover::reason(errno));
    return moveFrom(parent, path, place, now);
}

fs::path moveToTrash(const fs::path& root, const std::string& relative, const Place& place, std::time_t now) {
    // This path is for the checks, the messages and the info file; the parent is reached
    // separately, beneath root.
    const fs::path path = checked(root / relative);
    try {
        const BeneathFiles::Folder beneath(root);
        const Descriptor parent = beneath.openFolder(fs::path(relative).parent_path().string(), O_PATH);
        return moveFrom(parent, path, place, now);
    } catch (const BeneathFiles::BeneathError& e) {
        fail(path, e.code == ELOOP || e.code == EXDEV ? std::string("refused (outside home or a link)")
                                                      : TreeRemover::reason(e.code));
    }
}

}  // namespace Trash
