#pragma once
// Files opened beneath one folder, by paths relative to it, without following a
// symbolic link anywhere on the way: the folder's own content is all that can be read
// or written, whatever links someone put inside it. Every resolution goes through
// openat2 with RESOLVE_BENEATH and RESOLVE_NO_SYMLINKS.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <sys/types.h>

namespace BeneathFiles {

// A path that could not be opened, created or removed beneath the folder. `code` is
// the errno that stopped it: ELOOP for a symbolic link on the way or at the end,
// EXDEV for a path that leads outside the folder, ENOENT, EACCES, ...
struct BeneathError : std::runtime_error {
    BeneathError(const std::string& what, int code) : std::runtime_error(what), code(code) {}
    int code;
};

class Descriptor;

// `relative` opened beneath the folder open as `dirfd` with open(2) `flags` (and `mode`
// when creating), no symbolic link or "/proc" magic link followed and nothing outside
// reached on the way. Throws BeneathError (ELOOP for a link, EXDEV for a way out).
Descriptor openAt(int dirfd, const std::string& relative, int flags, mode_t mode = 0);

// An open descriptor, closed with the object.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(Descriptor&& other) noexcept : fd_(other.release()) {}
    Descriptor& operator=(Descriptor&& other) noexcept;
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();

private:
    int fd_ = -1;
};

// One folder held open by descriptor; paths are resolved beneath it. A relative path
// has "/" between components; empty and "." components are skipped. An empty path, an
// absolute path, a NUL character or a ".." component is refused with EXDEV (ENOENT
// for the empty path) before the file system is asked.
class Folder {
public:
    // Opens the folder itself; links in `root` are followed, as the caller chose it.
    // Throws BeneathError when it is missing or not a folder.
    explicit Folder(const std::filesystem::path& root);

    // The target text of the item at `relative` when that item is itself a symbolic
    // link; nothing when it is anything else. The link is not followed, and a link on
    // the way to it is refused. Throws BeneathError.
    std::optional<std::string> linkTarget(const std::string& relative) const;

    // A regular file opened for reading. A link at the end or on the way, a folder, a
    // pipe or a device is refused. Throws BeneathError.
    Descriptor openForReading(const std::string& relative) const;

    // A regular file opened for writing, created with `mode` (less the umask) when
    // missing and emptied when present. Folders on the way that are missing are made
    // with `folderMode` (less the umask), each beneath the one before; a link on the
    // way or at the end is refused and nothing is written through it. Throws
    // BeneathError.
    Descriptor createForWriting(const std::string& relative, mode_t mode = 0644, mode_t folderMode = 0755) const;

    // Removes the file or symbolic link at `relative` (a link itself, never what it
    // points to). True when it was removed, false when it was already missing. A link
    // on the way, a folder at the end or any other failure throws BeneathError.
    bool remove(const std::string& relative) const;

    // The folder at `relative` opened with `flags` (O_PATH, or O_RDONLY to list it), a
    // link on the way or at the end refused; "" or "." is the folder itself. Throws
    // BeneathError (ENOTDIR when it is not a folder).
    Descriptor openFolder(const std::string& relative, int flags) const;

    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
    Descriptor fd_;
};

}  // namespace BeneathFiles
