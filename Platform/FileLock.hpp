#pragma once
// An exclusive advisory lock on a lock file, held for the life of the object. The
// descriptor is opened close-on-exec, so child processes never inherit the lock.

#include "Platform/Files.hpp"

#include <filesystem>
#include <optional>

namespace Files {

class FileLock {
public:
    // Waits for the lock without a time-out. The lock file and its folder are created
    // when missing (folder 0700, file 0600). Throws FileError when the file cannot be
    // opened or locked.
    static FileLock acquire(const std::filesystem::path& lockFile);
    // Takes the lock only when it is free at once; absent otherwise. Throws FileError
    // when the file cannot be opened.
    static std::optional<FileLock> tryAcquire(const std::filesystem::path& lockFile);

    FileLock(FileLock&& other) noexcept;
    FileLock& operator=(FileLock&& other) noexcept;
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;
    ~FileLock();

private:
    explicit FileLock(int fd) : fd_(fd) {}
    int fd_ = -1;
};

}  // namespace Files
