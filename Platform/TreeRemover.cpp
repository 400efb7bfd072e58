#include "Platform/TreeRemover.hpp"

#include "Platform/BeneathFiles.hpp"
#include "Platform/MountBoundary.hpp"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace TreeRemover {

namespace {

using BeneathFiles::Descriptor;

// How often an entry that changes kind under our hands is looked at again.
constexpr int settleTries = 8;

// Removing a file can wait on the disk for each call (a file system mounted with
// `discard` trims every freed extent before unlink returns), so the entries of a folder
// this big are removed by several threads at once, at most this many per removal.
constexpr std::size_t sharedFrom = 32;
constexpr int helpers = 15;

struct Removal {
    MountBoundary::Boundary boundary;  // the mount the removal stays on
    Outcome outcome;
    std::mutex lock;  // guards `outcome`
    std::atomic<int> spareHelpers{helpers};

    bool fail(const std::string& path, const std::string& why) {
        const std::lock_guard guard(lock);
        outcome.failures.push_back(path + ": " + why);
        return false;
    }

    // A mount point stays as it is; the folders above it stay with it.
    bool leave(const std::string& path) {
        const std::lock_guard guard(lock);
        outcome.mountPoints.push_back(path);
        return false;
    }

    // Takes up to `wanted` of the helper threads not in use.
    int takeHelpers(int wanted) {
        int spare = spareHelpers.load();
        while (spare > 0 && !spareHelpers.compare_exchange_weak(spare, spare - std::min(spare, wanted))) {
        }
        return std::min(std::max(spare, 0), wanted);
    }
};

bool removeEntry(Removal& removal, int parent, const std::string& name, const std::string& path);

// The names in an open folder, "." and ".." left out.
bool namesIn(int folder, std::vector<std::string>& names, int& error) {
    const int listing = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    DIR* dir = listing >= 0 ? ::fdopendir(listing) : nullptr;
    if (!dir) {
        error = errno;
        if (listing >= 0) ::close(listing);
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string_view name = entry->d_name;
        if (name != "." && name != "..") names.emplace_back(name);
        errno = 0;
    }
    error = errno;
    ::closedir(dir);
    return error == 0;
}

// Everything inside an open folder; true when all of it went.
bool removeChildren(Removal& removal, int folder, const std::string& path) {
    std::vector<std::string> names;
    int error = 0;
    if (!namesIn(folder, names, error)) return removal.fail(path, reason(error));
    if (names.size() < sharedFrom) {
        bool all = true;
        for (const std::string& name : names) all = removeEntry(removal, folder, name, path + "/" + name) && all;
        return all;
    }
    std::atomic<std::size_t> next{0};
    std::atomic<bool> all{true};
    const auto work = [&] {
        for (std::size_t i = next++; i < names.size(); i = next++) {
            if (!removeEntry(removal, folder, names[i], path + "/" + names[i])) all = false;
        }
    };
    const int taken = removal.takeHelpers(static_cast<int>(names.size() / sharedFrom));
    {
        std::vector<std::jthread> threads;
        try {
            for (int i = 0; i < taken; ++i) threads.emplace_back(work);
        } catch (const std::system_error&) {
            // Fewer threads than wished: the ones started and this one do it all.
        }
        work();
    }
    removal.spareHelpers += taken;
    return all;
}

bool removeEntry(Removal& removal, int parent, const std::string& name, const std::string& path) {
    for (int tries = 0; tries < settleTries; ++tries) {
        // A single file bound over a name is a mount point as much as a folder is.
        const std::optional<MountBoundary::Boundary::Entry> entry = removal.boundary.look(parent, name.c_str());
        if (!entry) return errno == ENOENT || removal.fail(path, reason(errno));
        if (entry->beyond) return removal.leave(path);
        if (!S_ISDIR(entry->kind)) {
            if (::unlinkat(parent, name.c_str(), 0) == 0 || errno == ENOENT) return true;
            if (errno == EISDIR) continue;  // became a folder meanwhile
            return removal.fail(path, reason(errno));
        }
        Descriptor folder(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (!folder) {
            if (errno == ELOOP || errno == ENOTDIR) continue;  // swapped for a link or a file: look again
            if (errno == ENOENT) return true;
            return removal.fail(path, reason(errno));
        }
        // What was opened, not what was looked at: something mounted there meanwhile
        // shows its own mount.
        const std::optional<bool> beyond = removal.boundary.beyond(folder.get());
        if (!beyond) return removal.fail(path, reason(errno));
        if (*beyond) return removal.leave(path);
        if (!removeChildren(removal, folder.get(), path)) return false;
        if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT) return true;
        return removal.fail(path, reason(errno));
    }
    return removal.fail(path, "keeps changing while it is removed");
}

// Splits "a/b/c" into "a/b" and "c"; refuses what names nothing beneath.
bool split(const std::string& relative, std::string& parent, std::string& name) {
    std::string trimmed = relative;
    while (!trimmed.empty() && trimmed.back() == '/') trimmed.pop_back();
    const std::size_t slash = trimmed.rfind('/');
    parent = slash == std::string::npos ? std::string() : trimmed.substr(0, slash);
    name = slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
    return !name.empty() && name != "." && name != "..";
}

std::string absolute(const fs::path& root, const std::string& relative) { return (root / relative).lexically_normal().string(); }

std::string beneathReason(const BeneathFiles::BeneathError& e) {
    return e.code == ELOOP || e.code == EXDEV ? std::string("refused (outside home or a link)") : reason(e.code);
}

// Opens `folder` beneath `root` and runs `remove` on it, staying on its mount. A
// missing folder is no failure when `missingIsGone`.
template <class Remove>
Outcome removeFrom(const fs::path& root, const std::string& folder, int flags, const std::string& path, bool missingIsGone,
                   Remove remove) {
    Removal removal{};
    try {
        const BeneathFiles::Folder beneath(root);
        const Descriptor opened = beneath.openFolder(folder, flags);
        const std::optional<MountBoundary::Boundary> boundary = MountBoundary::Boundary::of(opened.get());
        if (!boundary) {
            removal.fail(path, reason(errno));
            return removal.outcome;
        }
        removal.boundary = *boundary;
        remove(removal, opened.get());
    } catch (const BeneathFiles::BeneathError& e) {
        if (!(missingIsGone && e.code == ENOENT)) removal.fail(path, beneathReason(e));
    }
    return removal.outcome;
}

}  // namespace

std::vector<std::string> Outcome::texts() const {
    std::vector<std::string> all = failures;
    for (const std::string& point : mountPoints) all.push_back(point + ": " + std::string(mountPointLeft));
    return all;
}

void Outcome::add(const Outcome& other) {
    failures.insert(failures.end(), other.failures.begin(), other.failures.end());
    mountPoints.insert(mountPoints.end(), other.mountPoints.begin(), other.mountPoints.end());
}

std::string reason(int code) {
    const char* text = ::strerrordesc_np(code);
    return text ? text : "error " + std::to_string(code);
}

Outcome removeTree(const fs::path& root, const std::string& relative) {
    std::string parentPath;
    std::string name;
    const std::string path = absolute(root, relative);
    if (!split(relative, parentPath, name)) return {{path + ": refused (not beneath " + root.string() + ")"}, {}};
    return removeFrom(root, parentPath, O_PATH, path, true,
                      [&](Removal& removal, int parent) { removeEntry(removal, parent, name, path); });
}

Outcome removeContents(const fs::path& root, const std::string& relative) {
    const std::string path = absolute(root, relative);
    return removeFrom(root, relative, O_RDONLY, path, false,
                      [&](Removal& removal, int folder) { removeChildren(removal, folder, path); });
}

}  // namespace TreeRemover
