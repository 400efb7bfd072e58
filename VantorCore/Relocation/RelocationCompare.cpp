// Comparing a folder with its copy entry by entry: kind, size, mode, owner, modification
// time, `user.` attributes, link target and contents. A mount point inside either tree
// (a bind mount of the same file system too) is a difference: the walk never goes past
// one, and a folder holding one is not moved. Both trees are walked in step,
// one folder level at a time, so memory stays the same whatever their size; the copy's
// contents are read past the page cache, so what is compared is what reached the disk.
// Reading a small file uncached waits on the disk for each one, so the contents of a
// folder's files are compared by a few threads at once.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/MountBoundary.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <system_error>
#include <thread>
#include <unistd.h>

namespace Relocation {

namespace {

struct Fd {
    int fd = -1;
    explicit Fd(int f) : fd(f) {}
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

std::string shown(const std::string& relative) { return relative.empty() ? "." : relative; }

// The `user.` attributes of a path (not followed), names and values in list order.
std::optional<std::vector<std::pair<std::string, std::string>>> userAttributes(const std::string& path) {
    std::vector<std::pair<std::string, std::string>> out;
    ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return (errno == ENOTSUP || errno == EPERM) ? std::optional(out) : std::nullopt;
    std::string names(static_cast<std::size_t>(size), '\0');
    size = ::llistxattr(path.c_str(), names.data(), names.size());
    if (size < 0) return std::nullopt;
    names.resize(static_cast<std::size_t>(size));
    for (std::size_t at = 0; at < names.size();) {
        std::string name(names.c_str() + at);
        at += name.size() + 1;
        if (!name.starts_with("user.")) continue;
        ssize_t length = ::lgetxattr(path.c_str(), name.c_str(), nullptr, 0);
        if (length < 0) return std::nullopt;
        std::string value(static_cast<std::size_t>(length), '\0');
        length = ::lgetxattr(path.c_str(), name.c_str(), value.data(), value.size());
        if (length < 0) return std::nullopt;
        value.resize(static_cast<std::size_t>(length));
        out.emplace_back(std::move(name), std::move(value));
    }
    std::sort(out.begin(), out.end());
    return out;
}

std::optional<std::string> linkTarget(int dir, const char* name) {
    std::string buffer(4096, '\0');
    ssize_t n = ::readlinkat(dir, name, buffer.data(), buffer.size());
    if (n < 0) return std::nullopt;
    buffer.resize(static_cast<std::size_t>(n));
    return buffer;
}

constexpr std::size_t chunk = 1 << 18;
// The threads that compare a folder's files, and the fewest files worth a second one.
constexpr std::size_t readers = 4;
constexpr std::size_t filesPerReader = 4;

// True when the two regular files hold the same bytes; the second is read uncached.
// `bufA` and `bufB` hold `chunk` bytes each.
std::optional<bool> sameContents(int dirA, int dirB, const char* name, char* bufA, char* bufB) {
    Fd a(::openat(dirA, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    Fd b(::openat(dirB, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (a.fd < 0 || b.fd < 0) return std::nullopt;
    ::posix_fadvise(b.fd, 0, 0, POSIX_FADV_DONTNEED);
    ::posix_fadvise(a.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    ::posix_fadvise(b.fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    for (;;) {
        ssize_t na = ::read(a.fd, bufA, chunk);
        if (na < 0) return std::nullopt;
        std::size_t filled = 0;
        while (filled < static_cast<std::size_t>(na)) {
            ssize_t nb = ::read(b.fd, bufB + filled, static_cast<std::size_t>(na) - filled);
            if (nb < 0) return std::nullopt;
            if (nb == 0) return false;
            filled += static_cast<std::size_t>(nb);
        }
        if (std::memcmp(bufA, bufB, filled) != 0) return false;
        if (na == 0) {
            char extra = 0;
            return ::read(b.fd, &extra, 1) == 0;
        }
    }
}

class Walk {
public:
    Walk(std::string a, std::string b, bool contents) : rootA_(std::move(a)), rootB_(std::move(b)), contents_(contents) {}

    std::optional<std::string> run() {
        struct stat sa {}, sb {};
        if (::lstat(rootA_.c_str(), &sa) != 0 || ::lstat(rootB_.c_str(), &sb) != 0) return "a folder could not be read";
        if (auto d = entry(sa, sb, "", AT_FDCWD, AT_FDCWD, nullptr)) return d;
        Fd a(::open(rootA_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        Fd b(::open(rootB_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (a.fd < 0 || b.fd < 0) return "a folder could not be read";
        const auto topA = MountBoundary::Boundary::of(a.fd);
        const auto topB = MountBoundary::Boundary::of(b.fd);
        if (!topA || !topB) return "a folder could not be read";
        topA_ = *topA;
        topB_ = *topB;
        return folder(a.fd, b.fd, "");
    }

private:
    // A difference when the entry `name` of either folder is a mount point.
    std::optional<std::string> mountPointAt(int a, int b, const char* name, const std::string& relative) const {
        const std::optional<bool> beyondA = topA_.beyondAt(a, name);
        const std::optional<bool> beyondB = topB_.beyondAt(b, name);
        if (!beyondA || !beyondB) return "a folder could not be read";
        if (*beyondA || *beyondB) return relative + ": a mount point";
        return std::nullopt;
    }

    // Compares one entry's kind and properties; a regular file's contents are compared
    // here when `files` is null, else its name is added there for later.
    std::optional<std::string> entry(const struct stat& sa, const struct stat& sb, const std::string& relative, int dirA,
                                     int dirB, const char* name, std::vector<std::string>* files = nullptr) {
        const std::string at = shown(relative);
        if ((sa.st_mode & S_IFMT) != (sb.st_mode & S_IFMT)) return at + ": kind";
        if (!S_ISDIR(sa.st_mode) && sa.st_size != sb.st_size) return at + ": size";
        if (!S_ISLNK(sa.st_mode) && (sa.st_mode & 07777) != (sb.st_mode & 07777)) return at + ": mode";
        if (sa.st_uid != sb.st_uid || sa.st_gid != sb.st_gid) return at + ": owner";
        if (sa.st_mtim.tv_sec != sb.st_mtim.tv_sec || sa.st_mtim.tv_nsec != sb.st_mtim.tv_nsec) {
            return at + ": modification time";
        }
        const std::string pathA = relative.empty() ? rootA_ : rootA_ + "/" + relative;
        const std::string pathB = relative.empty() ? rootB_ : rootB_ + "/" + relative;
        auto xa = userAttributes(pathA);
        auto xb = userAttributes(pathB);
        if (!xa || !xb) return "a folder could not be read";
        if (*xa != *xb) return at + ": extended attributes";
        if (S_ISLNK(sa.st_mode) && name != nullptr) {
            auto ta = linkTarget(dirA, name);
            auto tb = linkTarget(dirB, name);
            if (!ta || !tb) return "a folder could not be read";
            if (*ta != *tb) return at + ": link target";
        } else if (S_ISREG(sa.st_mode) && contents_ && name != nullptr) {
            if (files == nullptr) return contentsOf(dirA, dirB, {name}, DiskPlaces::parentOf(relative));
            files->push_back(name);
        }
        return std::nullopt;
    }

    // The first of the files `names` of folders `a` and `b` (at `relative`) whose
    // contents differ; compared by up to `readers` threads, each with its buffers.
    std::optional<std::string> contentsOf(int a, int b, const std::vector<std::string>& names, const std::string& relative) {
        std::vector<char> outcome(names.size(), 0);  // 0 same, 1 different, 2 unreadable
        std::atomic<std::size_t> next{0};
        std::atomic<bool> stop{false};
        const auto work = [&](std::size_t reader) {
            char* bufA = buffers_.get() + 2 * reader * chunk;
            char* bufB = bufA + chunk;
            for (std::size_t i = next++; i < names.size() && !stop; i = next++) {
                std::optional<bool> same = sameContents(a, b, names[i].c_str(), bufA, bufB);
                outcome[i] = !same ? 2 : *same ? 0 : 1;
                if (outcome[i] != 0) stop = true;
            }
        };
        {
            std::vector<std::jthread> threads;
            const std::size_t wanted = std::min(readers, names.size() / filesPerReader);
            try {
                for (std::size_t r = 1; r < wanted; ++r) threads.emplace_back(work, r);
            } catch (const std::system_error&) {
                // Fewer threads than wished: the ones started and this one do it all.
            }
            work(0);
        }
        for (std::size_t i = 0; i < names.size(); ++i) {
            if (outcome[i] == 2) return "a folder could not be read";
            if (outcome[i] == 1) return (relative.empty() ? names[i] : relative + "/" + names[i]) + ": contents";
        }
        return std::nullopt;
    }

    std::optional<std::string> folder(int a, int b, const std::string& relative) {
        DIR* listing = ::fdopendir(::dup(a));
        if (!listing) return "a folder could not be read";
        std::unique_ptr<DIR, int (*)(DIR*)> closeA(listing, ::closedir);
        std::vector<std::string> files;  // this folder's files whose contents are still to compare
        while (dirent* e = ::readdir(listing)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            const std::string child = relative.empty() ? e->d_name : relative + "/" + e->d_name;
            struct stat sa {}, sb {};
            if (::fstatat(a, e->d_name, &sa, AT_SYMLINK_NOFOLLOW) != 0) return "a folder could not be read";
            if (::fstatat(b, e->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0) return child + ": missing in the copy";
            if (auto d = mountPointAt(a, b, e->d_name, child)) return d;
            if (auto d = entry(sa, sb, child, a, b, e->d_name, &files)) return d;
            if (S_ISDIR(sa.st_mode)) {
                Fd ca(::openat(a, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                Fd cb(::openat(b, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (ca.fd < 0 || cb.fd < 0) return "a folder could not be read";
                // What was opened: something mounted there since the look shows its own mount.
                const std::optional<bool> beyondA = topA_.beyond(ca.fd);
                const std::optional<bool> beyondB = topB_.beyond(cb.fd);
                if (!beyondA || !beyondB) return "a folder could not be read";
                if (*beyondA || *beyondB) return child + ": a mount point";
                if (auto d = folder(ca.fd, cb.fd, child)) return d;
            }
        }
        if (auto d = contentsOf(a, b, files, relative)) return d;
        DIR* other = ::fdopendir(::dup(b));
        if (!other) return "a folder could not be read";
        std::unique_ptr<DIR, int (*)(DIR*)> closeB(other, ::closedir);
        while (dirent* e = ::readdir(other)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            struct stat sa {};
            if (::fstatat(a, e->d_name, &sa, AT_SYMLINK_NOFOLLOW) != 0) {
                return (relative.empty() ? std::string(e->d_name) : relative + "/" + e->d_name) + ": not in the original";
            }
        }
        return std::nullopt;
    }

    std::string rootA_;
    std::string rootB_;
    MountBoundary::Boundary topA_;  // the mounts the trees stay on
    MountBoundary::Boundary topB_;
    bool contents_ = true;
    std::unique_ptr<char[]> buffers_{new char[2 * readers * chunk]};  // two per reader
};

}  // namespace

std::optional<std::string> difference(const std::string& a, const std::string& b) { return Walk(a, b, true).run(); }

std::optional<std::string> changedSince(const std::string& a, const std::string& b) { return Walk(a, b, false).run(); }

}  // namespace Relocation
