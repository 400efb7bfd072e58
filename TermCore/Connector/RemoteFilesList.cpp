#include "TermCore/Connector/RemoteFileAccess.hpp"
#include "TermCore/Connector/RemoteFiles.hpp"
#include "TermCore/Connector/SkippedFolders.hpp"

#include "VantorCore/Text/StandardOrder.hpp"

#include <algorithm>
#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace RemoteFileAccess;

namespace {

struct Entry {
    std::string name;
    struct stat st {};
    bool known = false;
};

struct Listing {
    const RemotePaths& paths;
    int depth;
    bool hidden;
    std::chrono::steady_clock::time_point deadline;
    std::vector<std::string> lines;
    std::size_t notShown = 0;

    void walk(int folder, const std::string& path, int level, const std::string& indent) {
        std::vector<Entry> entries = read(folder, path);
        for (const Entry& e : entries) {
            if (lines.size() >= RemoteFiles::listLimit || std::chrono::steady_clock::now() > deadline) {
                ++notShown;
                continue;
            }
            const bool isLink = e.known && S_ISLNK(e.st.st_mode);
            if (e.known && S_ISDIR(e.st.st_mode)) {
                lines.push_back(indent + "[D] " + shownName(e.name) + "/");
                if (level < depth && !isSkippedFolder(e.name)) {
                    // Entered by descriptor, never through a link put in meanwhile.
                    Descriptor sub(::openat(folder, e.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                    if (sub) walk(sub.get(), path + "/" + e.name, level + 1, indent + "  ");
                }
            } else {
                std::string line = indent + (isLink ? "[L] " : "[F] ") + shownName(e.name);
                if (e.known) line += "  " + sizeText(static_cast<std::uint64_t>(e.st.st_size));
                lines.push_back(std::move(line));
            }
        }
    }

    std::vector<Entry> read(int folder, const std::string& path) {
        std::vector<Entry> entries;
        Descriptor copy(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (!copy) return entries;
        DIR* dir = ::fdopendir(copy.get());
        if (!dir) return entries;
        copy.release();
        while (dirent* d = ::readdir(dir)) {
            std::string name = d->d_name;
            if (name == "." || name == "..") continue;
            if (!hidden && name.front() == '.') continue;
            Entry e{name};
            e.known = ::fstatat(folder, name.c_str(), &e.st, AT_SYMLINK_NOFOLLOW) == 0;
            const std::string full = path + "/" + name;
            // A link is judged by where it leads, a file with other names by them too.
            const bool isLink = e.known && S_ISLNK(e.st.st_mode);
            struct stat item = e.st;
            const bool known = isLink ? ::fstatat(folder, name.c_str(), &item, 0) == 0 : e.known;
            if (paths.isDenied(isLink ? paths.normalize(full) : full, known ? &item : nullptr)) continue;
            entries.push_back(std::move(e));
        }
        ::closedir(dir);
        std::sort(entries.begin(), entries.end(),
                  [](const Entry& a, const Entry& b) { return Text::standardLess(a.name, b.name); });
        return entries;
    }
};

}  // namespace

std::string RemoteFiles::list(const std::string& path, int depth, bool hidden) const {
    Opened at = RemoteFileAccess::open(paths_, path);
    Descriptor folder = item(at, at.place.rest, O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    if (!folder) {
        if (errno == ENOENT) throw Failure("No such folder: " + path);
        if (errno == ENOTDIR) throw Failure(path + " is a file, not a folder: use read_file or file_info.");
        fail(path, errno);
    }
    checkDenied(paths_, folder, path);
    Listing listing{paths_, depth, hidden, std::chrono::steady_clock::now() + walkLimit, {}, 0};
    listing.walk(folder.get(), at.place.path, 1, "");
    if (listing.lines.empty() && listing.notShown == 0) return at.place.path + " is empty.";
    std::string out;
    for (const std::string& line : listing.lines) out += (out.empty() ? "" : "\n") + line;
    if (listing.notShown > 0)
        out += (out.empty() ? "[" : "\n[") + std::to_string(listing.notShown) + " more not shown: list a subfolder]";
    return out;
}
