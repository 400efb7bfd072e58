#pragma once
// The rules both sides share when a project's work copy travels with a job to another
// machine: which listed files may go, how each is described in the manifest, what the
// receiving side still needs and must delete, and the size limits.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace Snapshot {

// One file of a snapshot. For a symbolic link, `size` counts the bytes of its target
// text, `mode` is `linkMode | 0755` and `sha256` is the digest of the target text.
struct ManifestEntry {
    std::string path;  // relative to the project root, "/" between components
    std::int64_t size = 0;
    std::uint16_t mode = 0;
    std::string sha256;  // 64 lower-case hexadecimal digits

    bool operator==(const ManifestEntry&) const = default;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("path", self.path)("size", self.size)("mode", self.mode)("sha256", self.sha256);
    }
};

using Manifest = std::vector<ManifestEntry>;

inline constexpr std::size_t maxFiles = 20000;
inline constexpr std::int64_t maxBytes = 500000000;  // one file, and all files together
inline constexpr std::uint16_t linkMode = 0xA000;   // the file-type bits of a symbolic link

// A file of the manifest could not be described.
struct SnapshotError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// The target text of a path when that path is a symbolic link; nothing otherwise.
using LinkTarget = std::function<std::optional<std::string>(const std::string& relative)>;

struct Selection {
    std::vector<std::string> files;
    std::vector<std::string> skipped;
};

// Sorts the listed relative paths into those that may travel and those that may not,
// each in the listed order: invalid paths, never-sent folders, a top-level "build",
// secrets and links that lead out of the root are skipped. `symlinkTarget` is asked only
// about paths that passed every other test.
Selection select(const std::string& root, const std::vector<std::string>& listed, const LinkTarget& symlinkTarget);

// True for a non-empty path that does not start with "/", holds no NUL and has no ".."
// piece. The receiving side refuses any job or file whose path fails this.
bool validRelativePath(const std::string& path);

// `path` standardised: a leading "~" expanded to `home`, empty and "." pieces removed,
// each ".." taken back against the piece before it (at the top of an absolute path it
// stays at "/"), no trailing "/".
std::string standardizedPath(const std::string& path, const std::string& home);

// One entry per file in the same order. Every path is opened beneath `root` without
// following a symbolic link on the way, so a path through a linked folder can never
// reach outside the work copy; a link at the end is described, not followed. Throws
// SnapshotError for the first file that cannot be described, with no partial result.
Manifest manifest(const std::string& root, const std::vector<std::string>& files);

// Which file a manifest entry was read from: the device and inode numbers of the
// descriptor that was hashed (both 0 for a link). A path that names another file later
// (one renamed over it) no longer has them.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileIdentity&) const = default;
};

// The manifest with the identity of each entry's file, in the same order.
struct Described {
    Manifest manifest;
    std::vector<FileIdentity> identities;
};
Described described(const std::string& root, const std::vector<std::string>& files);

// The paths of `newer`, in its order, that the holder of `older` lacks or holds with
// another size or digest (a change of mode alone is not sent again).
std::vector<std::string> need(const Manifest& newer, const Manifest& older);

// The paths of `older`, in its order, that `newer` no longer has.
std::vector<std::string> removed(const Manifest& newer, const Manifest& older);

// The refusal text when the manifest breaks a limit; nothing when it fits.
std::optional<std::string> limitsExceeded(const Manifest& entries);

// True when the entry's mode carries the link type bits.
bool isLink(const ManifestEntry& entry);

}  // namespace Snapshot
