/*
 * Creates the listening Unix socket under a lock file, so that clearing a leftover socket file and
 * binding a new one is done by one host at a time. The address is checked first, then the folder
 * is made, the lock taken, the old file probed and removed, and the socket bound and opened for
 * connections. The returned object owns both descriptor and lock, and any throw on the way
 * releases what it already holds.
 */
#include "TermCore/Host/HostListener.hpp"

#include "Platform/Files.hpp"
#include "Platform/UnixAddress.hpp"
#include "TermCore/Host/TermHostError.hpp"
#include "TermCore/Host/TermPaths.hpp"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace Term {

namespace fs = std::filesystem;

namespace {

// Makes every missing folder above `path`, each 0700.
void makeFolders(const fs::path& folder) {
    // The recursion climbs until it meets an existing folder or an empty path, then creates
    // folders on the way back down.
    if (folder.empty() || fs::is_directory(folder)) return;
    makeFolders(folder.parent_path());
    // EEXIST is accepted because another process may create the folder between the check and this
    // call.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST)
        throw Files::FileError(folder.string() + ": " + std::strerror(errno));
}

bool somethingAnswers(const sockaddr_un& address) {
    // A socket file outlives its process, so only a connection attempt tells a live listener from
    // a leftover.
    int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (probe < 0) return false;
    bool answered = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(probe);
    return answered;
}

}  // namespace

HostListener::HostListener(HostListener&& other) noexcept
    : fd(std::exchange(other.fd, -1)), lock(std::move(other.lock)) {
    // A moved-from optional still holds a value, so it is emptied to leave the lock with one
    // owner.
    other.lock.reset();
}

HostListener& HostListener::operator=(HostListener&& other) noexcept {
    if (this != &other) {
        if (fd >= 0) ::close(fd);
        fd = std::exchange(other.fd, -1);
        lock = std::move(other.lock);
        other.lock.reset();
    }
    return *this;
}

HostListener::~HostListener() {
    // The body runs before the members are destroyed, so the socket is closed while the lock is
    // still held.
    if (fd >= 0) ::close(fd);
}

HostListener listenOn(const std::string& path, std::chrono::milliseconds lockWait) {
    const std::optional<sockaddr_un> named = unixAddress(path);
    if (!named) throw TermHostError::socket(ENAMETOOLONG);
    const sockaddr_un address = *named;
    makeFolders(fs::path(path).parent_path());

    // Whoever holds the lock is the one host; the check for a stale socket below runs
    // only under it, so two hosts starting together cannot both bind.
    HostListener listener;
    auto deadline = std::chrono::steady_clock::now() + lockWait;
    for (;;) {
        listener.lock = Files::FileLock::tryAcquire(TermPaths::lockPath(path));
        if (listener.lock) break;
        // The deadline is checked after a failed try, so a zero wait still makes one attempt.
        if (std::chrono::steady_clock::now() >= deadline) throw TermHostError::alreadyRunning();
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }

    std::error_code ec;
    // symlink_status does not follow links, so a dangling link at the path is found and replaced
    // too.
    if (fs::symlink_status(path, ec).type() != fs::file_type::not_found) {
        if (somethingAnswers(address)) throw TermHostError::alreadyRunning();
        fs::remove(path, ec);
    }

    listener.fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener.fd < 0) throw TermHostError::socket(errno);
    // The mask makes bind create the file closed to other users from the start, with no gap before
    // the chmod. It applies to the whole process, so it is put back at once.
    mode_t previous = ::umask(077);
    int bound = ::bind(listener.fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    int bindError = errno;
    ::umask(previous);
    if (bound != 0) throw TermHostError::socket(bindError);
    ::chmod(path.c_str(), 0600);
    if (::listen(listener.fd, 16) != 0) throw TermHostError::socket(errno);
    return listener;
}

}  // namespace Term
