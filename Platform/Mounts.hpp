#pragma once
// The mounted file systems from /proc/self/mountinfo, which of them are volumes (real
// local disks the owner stores things on), their space and the label of a file system.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace Mounts {

// One line of mountinfo. Paths are as the kernel gives them, with its octal escapes
// ("\040" for a blank) decoded; they are bytes and need not be valid UTF-8.
struct Entry {
    std::string device;      // "major:minor"
    std::string root;        // the folder of the file system that is mounted here
    std::string mountPoint;
    std::string options;     // per-mount options ("rw,relatime")
    std::string type;        // file system type
    std::string source;      // "/dev/sda1", a server path, a pool name, ...
    std::string superOptions;
    friend bool operator==(const Entry&, const Entry&) = default;
};

// Lines that do not have the mountinfo shape are left out.
std::vector<Entry> parse(std::string_view text);

// Read-only by the mount's own options or by the file system's.
bool isReadOnly(const Entry& entry);

// The entries that are volumes, in mount order:
// - only file systems on local storage (ext4, xfs, btrfs, vfat, ...); pseudo and memory
//   file systems, network shares, FUSE mounts, snap images and container layers are
//   not volumes. The system's own root is the exception for a container layer or a
//   memory file system: inside a container or a live system "/" is one of those;
// - writable ones only;
// - not the boot partitions (/boot, /boot/..., /efi), which are hidden like other
//   system volumes;
// - a mount hidden by a later mount on the same point is left out;
// - a second mount of the same folder of the same device (a bind mount) is left out, and so
//   is a mount of a folder of a device that is also mounted whole.
std::vector<Entry> volumes(const std::vector<Entry>& entries);

// Every entry of <proc>/self/mountinfo; nothing when it cannot be read.
std::optional<std::vector<Entry>> read(const std::filesystem::path& proc);

// The volumes among what <proc>/self/mountinfo lists; nothing when it cannot be read.
std::optional<std::vector<Entry>> readVolumes(const std::filesystem::path& proc);

struct Space {
    std::int64_t totalBytes = 0;  // blocks × fragment size
    std::int64_t freeBytes = 0;   // blocks available to unprivileged users × fragment size
};
// The space of the file system mounted at `mountPoint`; nothing when it cannot be
// asked or the path is not a folder (a single file bound into a container is no volume).
std::optional<Space> space(const std::filesystem::path& mountPoint);

// The file system label of the mounted device, found among the links of
// <dev>/disk/by-label; nothing when there is none. Only links are read, never the disk.
std::optional<std::string> label(const Entry& entry, const std::filesystem::path& sys,
                                 const std::filesystem::path& dev);

}  // namespace Mounts
