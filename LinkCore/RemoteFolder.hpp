#pragma once
// The remote folder held open by descriptor, so every file of it is read and written inside
// that very folder: never through a link, never in a folder of another user. New files are
// 0600 from their creation and replace the old ones whole.

#include "Platform/BeneathFiles.hpp"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace RemoteIdentity {

class RemoteFolder {
public:
    // The folder at `path`, created (0700, with the folders above it) when `create` and
    // missing. Nothing, logged, when it is a link, not a folder, or another user's; nothing,
    // silently, when it is missing and not created. Group and other bits are cleared. When
    // nothing is opened, `why` (when given) receives the reason.
    static std::optional<RemoteFolder> open(const std::filesystem::path& path, bool create, std::string* why = nullptr);

    // The content of a regular file of at most `limit` bytes; nothing otherwise, with errno
    // in `error` (ENOENT: missing; ELOOP: a link; EINVAL: not a regular file; EFBIG: larger).
    std::optional<std::string> read(const std::string& name, int& error, std::uint64_t limit = 1 << 20) const;
    // Like read, for a secret: a file that group or others may read is made 0600 first
    // (logged).
    std::optional<std::string> readSecret(const std::string& name, int& error) const;
    // Replaces the file whole with `bytes` (mode 0600). False when it could not.
    bool replace(const std::string& name, std::string_view bytes) const;
    enum class Created { created, exists, failed };
    // Creates the file with `bytes` unless something is there already, which stays.
    Created createOnce(const std::string& name, std::string_view bytes) const;
    // Appends `line` (ending in a line feed) to the file with one write, creating it 0600;
    // a file already past `rotateAt` bytes is renamed to "NAME.1" first (replacing that).
    // False when it could not.
    bool append(const std::string& name, std::string_view line, std::uint64_t rotateAt) const;
    // Removes the file; true when it is gone.
    bool remove(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Renames the file to "NAME.bad-<unix time>" (".1", ".2", … when taken) and logs that.
    std::optional<std::string> setAside(const std::string& name, const std::string& why) const;

    // The folder's lock ("devices.lock"), held while the object lives.
    class Lock {
    public:
        explicit Lock(BeneathFiles::Descriptor fd) : fd_(std::move(fd)) {}
    private:
        BeneathFiles::Descriptor fd_;
    };
    // Waits at most `wait` for the lock (without a limit when absent); nothing when it did
    // not come or the lock file cannot be opened. `name` names another lock file of the
    // folder for the documents with a lock of their own.
    std::optional<Lock> lock(std::optional<std::chrono::milliseconds> wait = std::nullopt,
                             const char* name = "devices.lock") const;

    const std::filesystem::path& path() const { return path_; }

private:
    RemoteFolder(BeneathFiles::Descriptor fd, std::filesystem::path path) : fd_(std::move(fd)), path_(std::move(path)) {}
    std::optional<std::string> writeTemporary(const std::string& name, std::string_view bytes) const;

    BeneathFiles::Descriptor fd_;
    std::filesystem::path path_;
};

}  // namespace RemoteIdentity
