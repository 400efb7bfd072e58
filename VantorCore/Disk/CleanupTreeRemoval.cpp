/*
 * Deletes a file or tree through open folder descriptors, so that below the root every name is
 * looked up in a folder already held open and not through a full path. removeTreeBeneath steps
 * down from the root to the parent of the target, holding one folder at a time, and hands that
 * folder to Remover. Remover works depth first: it empties a folder, then unlinks it. Failures
 * gather in one shared list, and a folder goes only if nothing below it added to that list.
 */
#include "VantorCore/Disk/CleanupTreeRemoval.hpp"

#include "VantorCore/Text/PathComponents.hpp"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Cleanup {

namespace {

// strerrordesc_np gives the untranslated text, and null for a number it does not know; 9999 then
// reads "error 9999".
std::string systemErrorText(int error) {
    const char* text = ::strerrordesc_np(error);
    return text ? text : "error " + std::to_string(error);
}

class Remover {
public:
    Remover(dev_t device, std::vector<std::string>& errors) : device_(device), errors_(errors) {}

    // Removes `name` inside the open folder `parent`, whose path is `parentPath`.
    void remove(int parent, const std::string& parentPath, const std::string& name) {
        const std::string path = parentPath + "/" + name;
        struct stat st {};
        // Looks at the entry itself, so a link to a folder counts as a non-folder and is unlinked
        // below. An entry that is already gone counts as removed.
        if (::fstatat(parent, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT) fail(path, errno);
            return;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (::unlinkat(parent, name.c_str(), 0) != 0 && errno != ENOENT) fail(path, errno);
            return;
        }
        if (st.st_dev != device_) {
            errors_.push_back(path + ": refused (another file system)");
            return;
        }
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            fail(path, errno);
            return;
        }
        struct stat opened {};
        // The name may have come to mean another folder since fstatat; equal device and inode show
        // that `fd` is the folder that was checked.
        if (::fstat(fd, &opened) != 0 || opened.st_dev != device_ || opened.st_ino != st.st_ino) {
            ::close(fd);  // swapped between the look and the open: leave it
            errors_.push_back(path + ": refused (another file system)");
            return;
        }
        // With 2 errors before the children and 3 after, the folder is kept and gets no extra "not
        // empty" line of its own.
        const std::size_t before = errors_.size();
        for (const std::string& child : names(fd)) remove(fd, path, child);
        ::close(fd);
        if (errors_.size() == before && ::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
            fail(path, errno);
    }

private:
    static std::vector<std::string> names(int fd) {
        std::vector<std::string> found;
        // closedir also closes the descriptor given to fdopendir, so the stream gets a duplicate
        // and `fd` stays usable for removing the children.
        const int copy = ::dup(fd);
        // An empty list also stands for a failed read; a folder that still holds entries then
        // fails at its own unlinkat and is reported there.
        if (copy < 0) return found;
        DIR* dir = ::fdopendir(copy);
        if (!dir) {
            ::close(copy);
            return found;
        }
        while (const dirent* entry = ::readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..") found.push_back(name);
        }
        ::closedir(dir);
        return found;
    }

    void fail(const std::string& path, int error) { errors_.push_back(path + ": " + systemErrorText(error)); }

    dev_t device_;
    std::vector<std::string>& errors_;
};

}  // namespace

std::vector<std::string> removeTreeBeneath(const std::string& root, const std::string& relative) {
    std::vector<std::string> errors;
    const std::string target = root + "/" + relative;
    std::vector<std::string_view> parts = Text::pathComponents(relative);
    for (const std::string_view part : parts) {
        if (part == "..") return {target + ": refused (not beneath " + root + ")"};
    }
    // No components would mean the root itself, which must stay; parts.back() below also needs at
    // least one.
    if (parts.empty()) return {target + ": refused (not beneath " + root + ")"};
    int folder = ::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder < 0) return {target + ": " + systemErrorText(errno)};
    struct stat rootStat {};
    ::fstat(folder, &rootStat);
    std::string folderPath = root;
    // Opens all but the last component: for "a/b/c" it steps into a and b, and leaves c to
    // Remover.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        const std::string part(parts[i]);
        const int next = ::openat(folder, part.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // Saved before close, which may overwrite errno. A missing folder on the way is an error,
        // unlike a missing target.
        const int error = errno;
        ::close(folder);
        if (next < 0) return {target + ": " + systemErrorText(error)};
        folder = next;
        folderPath += "/" + part;
    }
    Remover(rootStat.st_dev, errors).remove(folder, folderPath, std::string(parts.back()));
    ::close(folder);
    return errors;
}

}  // namespace Cleanup
