/*
 * Takes an flock on a file opened afresh for each attempt and ties it to the descriptor the object
 * owns. Since flock belongs to the open file, two attempts within one process exclude each other
 * just as two processes do. Moving hands the descriptor on and leaves -1 behind, so it is closed
 * once.
 */
#include "Platform/FileLock.hpp"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <utility>

namespace Files {

namespace {

int openLockFile(const std::filesystem::path& lockFile) {
    // The result is not checked: if the folder is missing afterwards, the open below fails and
    // reports it.
    createDirectories(lockFile.parent_path());
    // A pipe or a terminal put in the lock file's place never holds up the open.
    int fd = ::open(lockFile.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY, 0600);
    if (fd < 0) {
        throw FileError("cannot open lock file " + lockFile.string() + ": " + std::strerror(errno));
    }
    return fd;
}

}  // namespace

FileLock FileLock::acquire(const std::filesystem::path& lockFile) {
    int fd = openLockFile(lockFile);
    while (::flock(fd, LOCK_EX) != 0) {
        if (errno == EINTR) continue;
        // Saved first, because close may change errno before the message is built.
        int err = errno;
        ::close(fd);
        throw FileError("cannot lock " + lockFile.string() + ": " + std::strerror(err));
    }
    return FileLock(fd);
}

std::optional<FileLock> FileLock::tryAcquire(const std::filesystem::path& lockFile) {
    int fd = openLockFile(lockFile);
    // LOCK_NB makes a lock held elsewhere fail at once instead of waiting.
    while (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        if (errno == EINTR) continue;
        ::close(fd);
        return std::nullopt;
    }
    return FileLock(fd);
}

FileLock::FileLock(FileLock&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
    if (this != &other) {
        // A lock this object already held is released before it takes over the other one.
        if (fd_ >= 0) ::close(fd_);
        fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
}

FileLock::~FileLock() {
    if (fd_ >= 0) ::close(fd_);  // closing the last descriptor releases the flock
}

}  // namespace Files
