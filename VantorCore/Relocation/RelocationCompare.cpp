// Comparing a folder with its copy entry by entry: kind, size, mode, owner, modification
// time, `user.` attributes, link target and contents. Both trees are walked in step,
// one folder level at a time, so memory stays the same whatever their size; the copy's
// contents are read past the page cache, so what is compared is what reached the disk.

#include "VantorCore/Relocation/Relocation.hpp"

#include <algorithm>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/xattr.h>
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

constexpr std::size_t chunk = 1 << 20;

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
        return folder(a.fd, b.fd, "");
    }

private:
    std::optional<std::string> entry(const struct stat& sa, const struct stat& sb, const std::string& relative, int dirA,
                                     int dirB, const char* name) {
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
        } else if (S_ISREG(sa.st_mode) && contents_) {
            std::optional<bool> same = sameContents(dirA, dirB, name, bufA_.get(), bufB_.get());
            if (!same) return "a folder could not be read";
            if (!*same) return at + ": contents";
        }
        return std::nullopt;
    }

    std::optional<std::string> folder(int a, int b, const std::string& relative) {
        DIR* listing = ::fdopendir(::dup(a));
        if (!listing) return "a folder could not be read";
        std::unique_ptr<DIR, int (*)(DIR*)> closeA(listing, ::closedir);
        while (dirent* e = ::readdir(listing)) {
            if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0) continue;
            const std::string child = relative.empty() ? e->d_name : relative + "/" + e->d_name;
            struct stat sa {}, sb {};
            if (::fstatat(a, e->d_name, &sa, AT_SYMLINK_NOFOLLOW) != 0) return "a folder could not be read";
            if (::fstatat(b, e->d_name, &sb, AT_SYMLINK_NOFOLLOW) != 0) return child + ": missing in the copy";
            if (auto d = entry(sa, sb, child, a, b, e->d_name)) return d;
            if (S_ISDIR(sa.st_mode)) {
                Fd ca(::openat(a, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                Fd cb(::openat(b, e->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
                if (ca.fd < 0 || cb.fd < 0) return "a folder could not be read";
                if (auto d = folder(ca.fd, cb.fd, child)) return d;
            }
        }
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
    bool contents_ = true;
    std::unique_ptr<char[]> bufA_{new char[chunk]};
    std::unique_ptr<char[]> bufB_{new char[chunk]};
};

}  // namespace

std::optional<std::string> difference(const std::string& a, const std::string& b) { return Walk(a, b, true).run(); }

std::optional<std::string> changedSince(const std::string& a, const std::string& b) { return Walk(a, b, false).run(); }

}  // namespace Relocation
