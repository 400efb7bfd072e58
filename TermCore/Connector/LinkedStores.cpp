/*
 * Maps device and inode to a path for files with several hard links, and answers nameOf from that
 * map. The first nameOf fills it through look under call_once while other callers wait. Afterwards
 * the map is only read, so lookups need no lock, and links made later are not noticed.
 */
#include "TermCore/Connector/LinkedStores.hpp"

#include <deque>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

LinkedStores::LinkedStores(std::vector<std::string> roots, std::string dotsOf)
    : roots_(std::move(roots)), dotsOf_(std::move(dotsOf)) {}

std::optional<std::string> LinkedStores::nameOf(dev_t device, ino_t inode,
                                                const std::function<bool(const std::string&)>& kept) {
    std::call_once(looked_, [&] { look(kept); });
    const auto found = names_.find({device, inode});
    if (found == names_.end()) return std::nullopt;
    return found->second;
}

void LinkedStores::look(const std::function<bool(const std::string&)>& kept) {
    std::size_t entries = 0;
    std::deque<std::string> folders;
    // Queues a folder, and records a file only when its link count is above 1, since otherwise it
    // has no other name. emplace keeps an existing entry, so the path met first stays.
    auto note = [&](const std::string& path, const struct stat& st) {
        if (S_ISDIR(st.st_mode)) folders.push_back(path);
        else if (S_ISREG(st.st_mode) && st.st_nlink > 1 && kept(path)) names_.emplace(std::make_pair(st.st_dev, st.st_ino), path);
    };
    // Entries of `folder`, only those beginning with a dot when `dotsOnly`; false once the limit is reached.
    auto lookIn = [&](const std::string& folder, bool dotsOnly) {
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        // A folder that cannot be opened is skipped with true, because false ends the whole look.
        if (fd < 0) return true;
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            return true;
        }
        bool more = true;
        while (const dirent* d = ::readdir(dir)) {
            const std::string name = d->d_name;
            if (name == "." || name == ".." || (dotsOnly && name.front() != '.')) continue;
            // Counted across all folders and before the type is looked at, so links and sockets
            // use up the limit too.
            if (++entries > lookLimit) {
                more = false;
                break;
            }
            // Links are not followed: what they lead to is judged by its own place.
            if (d->d_type == DT_LNK || (d->d_type != DT_UNKNOWN && d->d_type != DT_DIR && d->d_type != DT_REG)) continue;
            const std::string path = folder == "/" ? "/" + name : folder + "/" + name;
            // A known folder needs no status. A file needs it for its link count, and an entry of
            // unknown type to learn what it is; note then ignores it if it is a link.
            struct stat st {};
            if (d->d_type == DT_DIR) folders.push_back(path);
            else if (::fstatat(::dirfd(dir), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) note(path, st);
        }
        ::closedir(dir);
        return more;
    };
    for (const std::string& root : roots_) {
        struct stat st {};
        if (::lstat(root.c_str(), &st) == 0) note(root, st);
    }
    if (!dotsOf_.empty() && !lookIn(dotsOf_, true)) return;
    while (!folders.empty()) {
        const std::string folder = std::move(folders.front());
        folders.pop_front();
        if (!lookIn(folder, false)) return;
    }
}
