/*
 * Opens a folder once, checks it through its descriptor and names every later file relative to
 * that descriptor, so moving or swapping the path afterwards does not redirect the work.
 * Whole-file writes go to a temporary file in the same folder and then take the final name in one
 * step, so a reader never meets half a document. The lock is advisory and the read and write
 * methods do not take it; a caller that reads, changes and rewrites must hold it throughout.
 * Failures are reported through return values.
 */
#include "LinkCore/RemoteFolder.hpp"

#include "Platform/Clock.hpp"
#include "Platform/Files.hpp"
#include "Platform/Random.hpp"
#include "Platform/TreeRemover.hpp"
#include "RemoteCore/LinkLog.hpp"
#include "VantorCore/Store/ActionLog.hpp"
#include "VantorCore/Store/AppendLine.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace RemoteIdentity {

namespace {

using BeneathFiles::Descriptor;


std::string hexRandom() {
    unsigned char bytes[6];
    Random::fill(bytes, sizeof bytes);
    char text[13];
    // Each call writes two digits and a terminator that the next call overwrites; six bytes need
    // 12 characters plus the last terminator, hence 13.
    for (int i = 0; i < 6; ++i) std::snprintf(text + 2 * i, 3, "%02x", bytes[i]);
    return text;
}

}  // namespace

std::optional<RemoteFolder> RemoteFolder::open(const std::filesystem::path& path, bool create, std::string* why) {
    const auto refuse = [&](const std::string& text, bool logged) {
        if (logged) Remote::linkLog(text);
        if (why) *why = text;
        return std::nullopt;
    };
    // Results are not checked here, since an existing folder is the usual case; the open below
    // decides whether there is a usable one.
    if (create) {
        Files::createDirectories(path.parent_path(), 0700);
        ::mkdir(path.c_str(), 0700);
    }
    Descriptor fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd) {
        // Saved first because the lstat may overwrite errno. That lstat only picks the wording;
        // the refusal is already settled.
        const int error = errno;
        struct stat st {};
        if (::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode))
            return refuse(path.string() + ": a link; not used for remote access", true);
        return refuse(path.string() + ": not used for remote access (" + TreeRemover::reason(error) + ")", error != ENOENT);
    }
    // Asked of the descriptor, not the path, so the answers concern the very folder that will be
    // used.
    struct stat st {};
    if (::fstat(fd.get(), &st) != 0) return refuse(path.string() + ": " + TreeRemover::reason(errno), false);
    // The effective user counts, so a process running as root refuses a folder that belongs to an
    // ordinary user.
    if (st.st_uid != ::geteuid()) {
        return refuse(path.string() + ": belongs to user " + std::to_string(st.st_uid) + "; not used for remote access", true);
    }
    // Only the owner's bits survive and none are added: 0755 becomes 0700, while 0500 would stay
    // as it is.
    if ((st.st_mode & 077) != 0) {
        ::fchmod(fd.get(), st.st_mode & 0700);
        Remote::linkLog(path.string() + ": group and others could reach it; made private");
    }
    return RemoteFolder(std::move(fd), path);
}

std::optional<std::string> RemoteFolder::read(const std::string& name, int& error, std::uint64_t limit) const {
    // Without O_NONBLOCK, a named pipe under this name would block the open until a writer came.
    Descriptor file(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // `error` is written only on failure, so callers set it to 0 beforehand.
    if (!file) {
        error = errno;
        return std::nullopt;
    }
    std::optional<std::string> bytes = Files::readDescriptor(file.get(), limit);
    if (!bytes) error = errno;
    return bytes;
}

std::optional<std::string> RemoteFolder::readSecret(const std::string& name, int& error) const {
    Descriptor file(::openat(fd_.get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file) {
        error = errno;
        return std::nullopt;
    }
    struct stat st {};
    // The mode is changed through the descriptor that is then read, so both concern the same file.
    // Anything that is not a regular file keeps its mode and is left to the read to refuse.
    if (::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 077) != 0) {
        ::fchmod(file.get(), 0600);
        Remote::linkLog((path_ / name).string() + ": group or others could read it; made 0600");
    }
    std::optional<std::string> bytes = Files::readDescriptor(file.get(), 4096);
    if (!bytes) error = errno;
    return bytes;
}

// Returns the name of a finished file that the caller must rename or unlink. For "devices.json"
// and process 812 it is ".devices.json.812.", 12 hex digits and ".tmp"; O_EXCL makes a clash fail
// instead of reusing a file.
std::optional<std::string> RemoteFolder::writeTemporary(const std::string& name, std::string_view bytes) const {
    std::string temp = "." + name + "." + std::to_string(::getpid()) + "." + hexRandom() + ".tmp";
    Descriptor file(::openat(fd_.get(), temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return std::nullopt;
    // The umask can take bits away from the mode given to open, so it is set again exactly. The
    // fsync comes before any rename, so that after a crash the final name does not lead to content
    // that never reached the disk.
    if (::fchmod(file.get(), 0600) != 0 || !Files::writeAll(file.get(), bytes) || ::fsync(file.get()) != 0) {
        ::unlinkat(fd_.get(), temp.c_str(), 0);
        return std::nullopt;
    }
    return temp;
}

bool RemoteFolder::replace(const std::string& name, std::string_view bytes) const {
    std::optional<std::string> temp = writeTemporary(name, bytes);
    if (!temp) return false;
    // Both names are in one folder, so the rename is atomic; if it fails, the old file is still
    // intact.
    if (::renameat(fd_.get(), temp->c_str(), fd_.get(), name.c_str()) != 0) {
        ::unlinkat(fd_.get(), temp->c_str(), 0);
        return false;
    }
    return true;
}

RemoteFolder::Created RemoteFolder::createOnce(const std::string& name, std::string_view bytes) const {
    std::optional<std::string> temp = writeTemporary(name, bytes);
    if (!temp) return Created::failed;
    Created result = Created::created;
    // The flag makes the check and the creation one step: of two processes racing, one gets
    // `created` and the other `exists`, and the name appears with its full content.
    if (::renameat2(fd_.get(), temp->c_str(), fd_.get(), name.c_str(), RENAME_NOREPLACE) != 0) {
        if (errno == EINVAL && ::linkat(fd_.get(), temp->c_str(), fd_.get(), name.c_str(), 0) == 0) {
            result = Created::created;  // a file system without the flag: a hard link never replaces either
        } else {
            // errno comes from the rename or, after EINVAL, from the link attempt, so a taken name
            // is recognised either way. The unlink below also drops the temporary name left after
            // a successful link.
            result = errno == EEXIST ? Created::exists : Created::failed;
        }
        ::unlinkat(fd_.get(), temp->c_str(), 0);
    }
    return result;
}

bool RemoteFolder::append(const std::string& name, std::string_view line, std::uint64_t rotateAt) const {
    struct stat st {};
    // The size is tested before the write, so the file may pass the limit by one line: with a
    // limit of 1000, a file of exactly 1000 still takes 80 more, and the next call rotates it at
    // 1080.
    if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::uint64_t>(st.st_size) > rotateAt)
        (void)::renameat(fd_.get(), name.c_str(), fd_.get(), (name + ".1").c_str());
    BeneathFiles::Descriptor file(
        ::openat(fd_.get(), name.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK, 0600));
    if (file.get() < 0) return false;
    // A pipe that has a reader does open for writing, so the type is checked again on the
    // descriptor before anything is written.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    return VantorStore::appendLine(file.get(), line);
}

bool RemoteFolder::remove(const std::string& name) const {
    return ::unlinkat(fd_.get(), name.c_str(), 0) == 0 || errno == ENOENT;
}

bool RemoteFolder::exists(const std::string& name) const {
    struct stat st {};
    // The entry itself is examined, so a link counts as existing even when its target is missing.
    return ::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<std::string> RemoteFolder::setAside(const std::string& name, const std::string& why) const {
    const std::string stem = name + ".bad-" + std::to_string(static_cast<long long>(Clock::secondsSince1970(Clock::now())));
    // Several files can be set aside within one second, and the no-replace rename keeps each
    // earlier copy. Only a taken name leads to the next number; a missing source, for example,
    // ends the search at once.
    for (int n = 0; n < 1000; ++n) {
        std::string aside = n == 0 ? stem : stem + "." + std::to_string(n);
        if (::renameat2(fd_.get(), name.c_str(), fd_.get(), aside.c_str(), RENAME_NOREPLACE) == 0) {
            VantorStore::log(VantorStore::Action{Clock::now(), "vantor", "document_set_aside", 0, name,
                                                 why + "; kept as " + aside});
            Remote::linkLog((path_ / name).string() + ": " + why + "; kept as " + aside);
            return aside;
        }
        if (errno != EEXIST) return std::nullopt;
    }
    return std::nullopt;
}

std::optional<RemoteFolder::Lock> RemoteFolder::lock(std::optional<std::chrono::milliseconds> wait,
                                                     const char* name) const {
    // flock belongs to this open descriptor, so destroying the Lock releases it. A second call in
    // the same process opens its own descriptor and waits for the first; without a limit, a thread
    // that already holds the lock would wait forever.
    Descriptor file(::openat(fd_.get(), name, O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file) return std::nullopt;
    if (!wait) {
        // A signal can interrupt the wait, which is then simply resumed.
        while (::flock(file.get(), LOCK_EX) != 0)
            if (errno != EINTR) return std::nullopt;
        return Lock(std::move(file));
    }
    auto until = std::chrono::steady_clock::now() + *wait;
    // flock has no timeout, so the bounded wait polls every 5 ms. The first try comes before the
    // deadline check, so a wait of zero still takes a free lock, and the steady clock keeps
    // changes of the system time out of it.
    while (::flock(file.get(), LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR) return std::nullopt;
        if (std::chrono::steady_clock::now() >= until) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return Lock(std::move(file));
}

}  // namespace RemoteIdentity
