#pragma once
// The host's listening end: the socket file, made only by the one host that holds the
// lock file beside it for its whole life.

#include "Platform/FileLock.hpp"

#include <chrono>
#include <optional>
#include <string>

namespace Term {

struct HostListener {
    int fd = -1;  // listening, non-blocking, close-on-exec
    std::optional<Files::FileLock> lock;

    HostListener() = default;
    HostListener(HostListener&& other) noexcept;
    HostListener& operator=(HostListener&& other) noexcept;
    HostListener(const HostListener&) = delete;
    HostListener& operator=(const HostListener&) = delete;
    // Closes the socket and releases the lock; the socket file stays.
    ~HostListener();
};

// Makes the folder of `path` (0700), takes "<path>.lock" (waiting up to `lockWait`),
// then replaces a stale socket file, binds with only the owner allowed (0600) and
// listens. Throws TermHostError: `alreadyRunning` when another host holds the lock or
// answers on the path, `socket` with the errno value when the socket cannot be made
// (ENAMETOOLONG for a path longer than an address holds); Files::FileError when the
// folder or the lock file cannot be made.
HostListener listenOn(const std::string& path, std::chrono::milliseconds lockWait = std::chrono::milliseconds(3000));

}  // namespace Term
