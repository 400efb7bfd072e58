#pragma once
// Whole-file reads and atomic replacement of files, the way every document of the
// system is written: a unique temporary file beside the target, synced, then renamed.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <sys/types.h>

namespace Files {

namespace fs = std::filesystem;

// Thrown only by the operations that say so; most of this layer reports by its result.
struct FileError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The most a file read whole may hold: far beyond any document of this system, little
// enough that something else put in a document's place cannot exhaust memory.
inline constexpr std::uint64_t largestRead = 64ULL << 20;

// The whole content of a regular file of at most largestRead bytes, read as readRegular
// reads. Every document and every file of /proc and /sys (regular files that report no
// size) is read through here. With `owner`, the file's owner is taken from the same
// open descriptor.
std::optional<std::string> read(const fs::path& file, uid_t* owner = nullptr);

// The content of a regular file of at most `limit` bytes. Opening never blocks (on a
// pipe someone put there) and never takes a terminal. Absent when it is missing or
// cannot be read (errno from the open or read), when it is not a regular file (errno
// EINVAL) or when it is larger (EFBIG), also when it grows past the limit while it is
// read.
std::optional<std::string> readRegular(const fs::path& file, std::uint64_t limit);

// The rest of an open regular file of at most `limit` bytes, read from its current
// offset; the descriptor stays open. Absent as readRegular says.
std::optional<std::string> readDescriptor(int fd, std::uint64_t limit);

// True when `error`, the errno of a read that came back absent, says something is there
// that is not a file to read whole: not a regular file, or too large.
bool refused(int error);

// Creates a folder and the folders above it that are missing. Folders made here get
// `mode` (less the umask); folders that exist are left as they are. True when the
// folder exists afterwards.
bool createDirectories(const fs::path& folder, mode_t mode = 0700);

// Writes all of `bytes` to `fd`, going on after an interruption or a short write. False
// on a write error (errno tells which).
bool writeAll(int fd, std::string_view bytes);

// Replaces `file` with `bytes` so that a reader sees either the old or the new content
// whole. The temporary file is made beside the target with a name unique to this
// writer that never ends in the target's extension; it is synced before the rename and
// removed on every failure. A new file gets `mode` less the umask. What stands in the
// target's place but would not be read (a folder, a pipe, a device, a file larger than
// largestRead) is renamed aside first, never destroyed. False on failure, with the
// previous file untouched.
bool writeAtomically(const fs::path& file, std::string_view bytes, mode_t mode = 0666);

// As writeAtomically, without syncing: for a file renewed every few seconds whose loss in
// a crash costs nothing (a heartbeat its readers treat as stale soon after), where a sync
// each time would cost more than everything else its writer does. A reader still sees
// the old or the new content whole while the system runs.
bool replaceUnsynced(const fs::path& file, std::string_view bytes, mode_t mode = 0666);

// The temporary name used by writeAtomically for `file`: hidden, carrying the writer's
// pid and a per-process counter and random part, ending in ".tmp".
fs::path temporaryName(const fs::path& file);

// Removes the temporary files of writeAtomically in `folder` (not below it) whose writer
// no longer runs: those named as temporaryName names them whose pid is no process now. A
// writer killed between making its temporary file and the rename leaves one for good.
// Answers how many went; a folder that cannot be listed has none.
std::size_t removeStaleTemporaries(const fs::path& folder);

// Renames a damaged file to "NAME.bad-<unix time>" (adding ".1", ".2", ... when that
// name is taken), so what it holds is kept rather than overwritten. Returns the new
// path; nothing when the rename failed, with errno set.
std::optional<fs::path> renameAside(const fs::path& file);

// Removes a file; true when it is gone afterwards (a missing file counts as gone).
bool remove(const fs::path& file);

// True when something exists at `path` (a dangling link counts).
bool exists(const fs::path& path);

}  // namespace Files
