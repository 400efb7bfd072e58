/*
 * Opens, creates and removes files by paths relative to a folder held open as a descriptor,
 * leaving the kernel to refuse links during the lookup itself, so no gap lies between a check and
 * its use. Folder's file methods first split the path into components; creating and removing then
 * walk to the parent one folder at a time and act on the last name there. Failures go through one
 * helper that turns an errno into a BeneathError, and Descriptor closes whatever was opened when
 * an exception unwinds.
 */
#include "Platform/BeneathFiles.hpp"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace BeneathFiles {

Descriptor& Descriptor::operator=(Descriptor&& other) noexcept {
    // Without this test a self-move would close the descriptor and then keep its number, which the
    // system may hand to another file.
    if (this != &other) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = other.release();
    }
    return *this;
}

Descriptor::~Descriptor() {
    if (fd_ >= 0) ::close(fd_);
}

// Hands ownership to the caller: the object is left with -1, so its destructor closes nothing.
int Descriptor::release() {
    int fd = fd_;
    fd_ = -1;
    return fd;
}

namespace {

constexpr std::uint64_t resolveFlags = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;

std::string reason(int code) {
    switch (code) {
    case ELOOP: return "is or passes through a symbolic link";
    case EXDEV: return "leads outside the folder";
    case ENOSYS: return "cannot be opened beneath a folder on this system (no openat2)";
    default: return std::strerror(code);
    }
}

[[noreturn]] void fail(const std::string& relative, int code) {
    throw BeneathError("\"" + relative + "\" " + reason(code), code);
}

// glibc has no wrapper for openat2.
int openBeneath(int dirfd, const std::string& relative, std::uint64_t flags, mode_t mode = 0) {
    open_how how{};
    how.flags = flags | O_CLOEXEC;
    // openat2 fails with EINVAL when a mode is given without a creating flag, where open would
    // ignore it.
    how.mode = (flags & O_CREAT) ? mode : 0;
    how.resolve = resolveFlags;
    // EAGAIN: the kernel saw a rename race while resolving; a few tries settle it.
    long fd = -1;
    // Only EINTR and EAGAIN are tried again; after the last try errno still holds the cause, which
    // callers pass on to fail.
    for (int tries = 0; tries < 64; ++tries) {
        fd = ::syscall(SYS_openat2, dirfd, relative.c_str(), &how, sizeof how);
        if (fd >= 0 || (errno != EINTR && errno != EAGAIN)) break;
    }
    return static_cast<int>(fd);
}

// The components of a relative path, empty and "." pieces left out. Refuses what can
// never name something beneath the folder.
std::vector<std::string> components(const std::string& relative) {
    if (relative.empty()) fail(relative, ENOENT);
    if (relative.front() == '/' || relative.find('\0') != std::string::npos) fail(relative, EXDEV);
    std::vector<std::string> pieces;
    size_t start = 0;
    // The bound is inclusive so that a trailing slash ends in one empty piece, which is skipped:
    // "a//./b/" yields "a" and "b".
    while (start <= relative.size()) {
        size_t end = relative.find('/', start);
        if (end == std::string::npos) end = relative.size();
        std::string piece = relative.substr(start, end - start);
        if (piece == "..") fail(relative, EXDEV);
        if (!piece.empty() && piece != ".") pieces.push_back(std::move(piece));
        start = end + 1;
    }
    // A path such as "." or "./" names the folder itself, which is no file to open or remove.
    if (pieces.empty()) fail(relative, EISDIR);
    return pieces;
}

std::string joined(const std::vector<std::string>& pieces) {
    std::string out;
    for (size_t i = 0; i < pieces.size(); ++i) {
        if (i > 0) out += '/';
        out += pieces[i];
    }
    return out;
}

// The folder that holds the last component, opened as a path descriptor; nothing when
// a folder on the way is missing and `make` is false.
Descriptor parentOf(int root, const std::string& relative, const std::vector<std::string>& pieces, bool make,
                    mode_t folderMode) {
    // Works on a duplicate, because the loop closes each level as it moves on and must not close
    // the caller's root. A path of one component returns this duplicate.
    Descriptor current(::fcntl(root, F_DUPFD_CLOEXEC, 0));
    if (!current) fail(relative, errno);
    for (size_t i = 0; i + 1 < pieces.size(); ++i) {
        // EEXIST is accepted whatever holds the name, even a link or a plain file; the open that
        // follows refuses both.
        if (make && ::mkdirat(current.get(), pieces[i].c_str(), folderMode) != 0 && errno != EEXIST) {
            fail(relative, errno);
        }
        Descriptor next(openBeneath(current.get(), pieces[i], O_PATH | O_DIRECTORY));
        if (!next) {
            // Only a missing folder gives an empty descriptor, which remove takes to mean already
            // gone; a link or a denied access still throws.
            if (errno == ENOENT && !make) return Descriptor();
            fail(relative, errno);
        }
        current = std::move(next);
    }
    return current;
}

void requireRegular(const Descriptor& fd, const std::string& relative) {
    struct stat st {};
    // Asks the open descriptor, not the path, so the answer holds for the very file opened even if
    // the name is replaced meanwhile.
    if (::fstat(fd.get(), &st) != 0) fail(relative, errno);
    if (!S_ISREG(st.st_mode)) throw BeneathError("\"" + relative + "\" is not a regular file", EINVAL);
}

}  // namespace

Descriptor openAt(int dirfd, const std::string& relative, int flags, mode_t mode) {
    // c_str() would end at a NUL, so "a\0b" would silently open "a".
    if (relative.find('\0') != std::string::npos) fail(relative, EXDEV);
    Descriptor fd(openBeneath(dirfd, relative, static_cast<std::uint64_t>(flags), mode));
    if (!fd) fail(relative, errno);
    return fd;
}

Folder::Folder(const std::filesystem::path& root) : path_(root) {
    fd_ = Descriptor(::open(root.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!fd_) throw BeneathError("cannot open the folder " + root.string() + ": " + std::strerror(errno), errno);
}

std::optional<std::string> Folder::linkTarget(const std::string& relative) const {
    std::vector<std::string> pieces = components(relative);
    // With O_PATH and O_NOFOLLOW together, openat2 returns a descriptor for a final link itself
    // despite RESOLVE_NO_SYMLINKS; links earlier in the path still fail with ELOOP.
    Descriptor item(openBeneath(fd_.get(), joined(pieces), O_PATH | O_NOFOLLOW));
    if (!item) fail(relative, errno);
    struct stat st {};
    if (::fstat(item.get(), &st) != 0) fail(relative, errno);
    if (!S_ISLNK(st.st_mode)) return std::nullopt;
    // The size the file system reports may be wrong (or 0 on some file systems): grow
    // the buffer until the whole target fits.
    std::vector<char> buffer(static_cast<size_t>(st.st_size) + 1 > 256 ? static_cast<size_t>(st.st_size) + 1 : 256);
    for (;;) {
        // The empty path makes readlinkat read the link the descriptor refers to, with no second
        // lookup by name. A result that fills the buffer may be cut short: 256 bytes in a buffer
        // of 256 lead to another round with 512.
        ssize_t n = ::readlinkat(item.get(), "", buffer.data(), buffer.size());
        if (n < 0) fail(relative, errno);
        if (static_cast<size_t>(n) < buffer.size()) return std::string(buffer.data(), static_cast<size_t>(n));
        buffer.resize(buffer.size() * 2);
    }
}

Descriptor Folder::openForReading(const std::string& relative) const {
    std::vector<std::string> pieces = components(relative);
    // Non-blocking, so a pipe put in place of a file cannot hold the open.
    Descriptor file(openBeneath(fd_.get(), joined(pieces), O_RDONLY | O_NOFOLLOW | O_NONBLOCK));
    if (!file) fail(relative, errno);
    requireRegular(file, relative);
    // O_NONBLOCK was wanted for the open alone, so callers get a descriptor with ordinary blocking
    // behaviour.
    int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

Descriptor Folder::createForWriting(const std::string& relative, mode_t mode, mode_t folderMode) const {
    std::vector<std::string> pieces = components(relative);
    Descriptor parent = parentOf(fd_.get(), relative, pieces, true, folderMode);
    // Non-blocking, so a pipe without a reader fails at once instead of holding the open.
    Descriptor file(openBeneath(parent.get(), pieces.back(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK, mode));
    if (!file) fail(relative, errno);
    requireRegular(file, relative);
    int flags = ::fcntl(file.get(), F_GETFL);
    if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
    return file;
}

Descriptor Folder::openFolder(const std::string& relative, int flags) const {
    // The kernel answers ENOENT to an empty path, so the folder itself has to be asked for as ".".
    const std::string path = relative.empty() ? std::string(".") : relative;
    if (path.front() == '/' || path.find('\0') != std::string::npos) fail(relative, EXDEV);
    // openat2 refuses ".." beneath the folder by itself (EXDEV).
    Descriptor folder(openBeneath(fd_.get(), path, flags | O_DIRECTORY));
    if (!folder) fail(relative, errno);
    return folder;
}

bool Folder::remove(const std::string& relative) const {
    std::vector<std::string> pieces = components(relative);
    Descriptor parent = parentOf(fd_.get(), relative, pieces, false, 0);
    if (!parent) return false;
    // Flags of 0 remove a file or link but not a folder, and the last component is never followed.
    if (::unlinkat(parent.get(), pieces.back().c_str(), 0) == 0) return true;
    // The item may vanish after its parent was opened; that counts as already missing.
    if (errno == ENOENT) return false;
    fail(relative, errno);
}

}  // namespace BeneathFiles
