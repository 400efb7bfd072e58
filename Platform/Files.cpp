#include "Platform/Files.hpp"

#include "Platform/Random.hpp"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Files {

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<size_t>(n));
    }
    return true;
}

namespace {

// Reads an open descriptor to its end and closes it; absent on a read error or once more
// than `limit` bytes came (errno EFBIG).
std::optional<std::string> readToEnd(int fd, std::string out, std::uint64_t limit) {
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0 || out.size() + static_cast<std::uint64_t>(n) > limit) {
            const int error = n < 0 ? errno : EFBIG;
            ::close(fd);
            errno = error;
            return std::nullopt;
        }
        if (n == 0) break;
        out.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return out;
}

// The one way a file is read whole: a pipe, a device or a folder in its place is refused
// before anything is read, and so is a file larger than `limit`.
std::optional<std::string> readWhole(const fs::path& file, std::uint64_t limit, uid_t* owner) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        // A socket cannot be opened at all: it is not a file either.
        if (errno == ENXIO) errno = EINVAL;
        return std::nullopt;
    }
    struct stat st {};
    int error = 0;
    if (::fstat(fd, &st) != 0) {
        error = errno;
    } else if (!S_ISREG(st.st_mode)) {
        error = EINVAL;
    } else if (static_cast<std::uint64_t>(st.st_size) > limit) {
        error = EFBIG;
    }
    if (error != 0) {
        ::close(fd);
        errno = error;
        return std::nullopt;
    }
    if (owner) *owner = st.st_uid;
    // Files of /proc and /sys report no size; they are read until the end all the same.
    std::string out;
    out.reserve(static_cast<size_t>(st.st_size));
    return readToEnd(fd, std::move(out), limit);
}

// True when something stands at `file` that read() would refuse.
bool standsInTheWay(const fs::path& file) {
    struct stat st {};
    return ::stat(file.c_str(), &st) == 0 &&
           (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > largestRead);
}

}  // namespace

std::optional<std::string> read(const fs::path& file, uid_t* owner) { return readWhole(file, largestRead, owner); }

std::optional<std::string> readRegular(const fs::path& file, std::uint64_t limit) {
    return readWhole(file, limit, nullptr);
}

std::optional<std::string> readDescriptor(int fd, std::uint64_t limit) {
    struct stat st {};
    if (::fstat(fd, &st) != 0) return std::nullopt;
    if (!S_ISREG(st.st_mode) || static_cast<std::uint64_t>(st.st_size) > limit) {
        errno = S_ISREG(st.st_mode) ? EFBIG : EINVAL;
        return std::nullopt;
    }
    const int copy = ::fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (copy < 0) return std::nullopt;
    return readToEnd(copy, std::string(), limit);
}

bool refused(int error) { return error == EINVAL || error == EFBIG; }

bool createDirectories(const fs::path& folder, mode_t mode) {
    if (folder.empty()) return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) return S_ISDIR(st.st_mode);
    fs::path parent = folder.parent_path();
    if (!parent.empty() && parent != folder && !createDirectories(parent, mode)) return false;
    if (::mkdir(folder.c_str(), mode) == 0) return true;
    // Another process may have made it in the meantime.
    return errno == EEXIST && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

fs::path temporaryName(const fs::path& file) {
    static std::atomic<unsigned long> counter{0};
    unsigned long n = counter.fetch_add(1, std::memory_order_relaxed);
    unsigned long long salt = 0;
    Random::fill(&salt, sizeof salt);
    char name[96];
    std::snprintf(name, sizeof name, ".%ld.%lu.%016llx.tmp", static_cast<long>(::getpid()), n, salt);
    std::string hidden = ".";
    hidden += file.filename().native();
    hidden += name;
    return file.parent_path() / hidden;
}

namespace {

bool allDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    return true;
}

bool allHex(std::string_view text, std::size_t count) {
    if (text.size() != count) return false;
    for (char c : text)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    return true;
}

// The writer's pid of a name temporaryName made (".NAME.PID.N.SALT.tmp").
std::optional<pid_t> writerOf(std::string_view name) {
    constexpr std::string_view suffix = ".tmp";
    if (name.size() < 2 || name[0] != '.' || !name.ends_with(suffix)) return std::nullopt;
    name.remove_suffix(suffix.size());
    std::string_view parts[3];
    for (std::string_view& part : parts) {
        const std::size_t dot = name.rfind('.');
        if (dot == std::string_view::npos || dot == 0) return std::nullopt;
        part = name.substr(dot + 1);
        name = name.substr(0, dot);
    }
    // parts: salt, counter, pid; what is left is "." and the target's name.
    if (!allHex(parts[0], 16) || !allDigits(parts[1]) || !allDigits(parts[2]) || parts[2].size() > 9 || name.size() < 2)
        return std::nullopt;
    pid_t pid = 0;
    for (char c : parts[2]) pid = pid * 10 + (c - '0');
    return pid > 0 ? std::optional(pid) : std::nullopt;
}

bool runs(pid_t pid) { return ::kill(pid, 0) == 0 || errno == EPERM; }

bool replaceWhole(const fs::path& file, std::string_view bytes, mode_t mode, bool sync) {
    fs::path temp;
    int fd = -1;
    for (int attempt = 0; attempt < 8 && fd < 0; ++attempt) {
        temp = temporaryName(file);
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, mode);
        if (fd < 0 && errno != EEXIST) return false;
    }
    if (fd < 0) return false;
    bool ok = writeAll(fd, bytes) && (!sync || ::fsync(fd) == 0);
    ok = (::close(fd) == 0) && ok;
    // Set aside by another writer in the meantime (ENOENT) is as good as set aside here.
    if (ok && standsInTheWay(file) && !renameAside(file) && errno != ENOENT) ok = false;
    // Unsynced, the new file takes the old one's place by an exchange, and the old one
    // then goes: ext4 writes a file renamed over another out at once (auto_da_alloc), a
    // cost several times that of the whole replacement. No file there yet, or a file
    // system without exchanges: a plain rename.
    if (ok && !sync && ::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) {
        ::unlink(temp.c_str());
        return true;
    }
    if (ok && ::rename(temp.c_str(), file.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

}  // namespace

std::size_t removeStaleTemporaries(const fs::path& folder) {
    DIR* listing = ::opendir(folder.c_str());
    if (!listing) return 0;
    std::size_t removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const std::optional<pid_t> writer = writerOf(entry->d_name);
        if (!writer || runs(*writer)) continue;
        struct stat st {};
        if (::fstatat(::dirfd(listing), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
        if (::unlinkat(::dirfd(listing), entry->d_name, 0) == 0) ++removed;
    }
    ::closedir(listing);
    return removed;
}

bool writeAtomically(const fs::path& file, std::string_view bytes, mode_t mode) {
    return replaceWhole(file, bytes, mode, true);
}

bool replaceUnsynced(const fs::path& file, std::string_view bytes, mode_t mode) {
    return replaceWhole(file, bytes, mode, false);
}

std::optional<fs::path> renameAside(const fs::path& file) {
    std::string base = file.string() + ".bad-" + std::to_string(static_cast<long long>(::time(nullptr)));
    fs::path target = base;
    for (int n = 1; Files::exists(target); ++n) target = base + "." + std::to_string(n);
    if (::rename(file.c_str(), target.c_str()) != 0) return std::nullopt;
    return target;
}

bool remove(const fs::path& file) {
    return ::unlink(file.c_str()) == 0 || errno == ENOENT;
}

bool exists(const fs::path& path) {
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

}  // namespace Files
