// The external disks a folder can move to, each with why it cannot take a move: a file
// system that loses permissions and links, a disk image, a backup disk, or no writing.

#include "VantorCore/Relocation/Relocation.hpp"

#include "Platform/Environment.hpp"
#include "Platform/Files.hpp"
#include "Platform/Mounts.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"

#include <algorithm>
#include <array>
#include <sys/statvfs.h>
#include <unistd.h>

namespace Relocation {

namespace {

// Pairs volumes with their entry in the mount table and turns them into Disk values, with
// `problem` left empty for a disk that can take a move. disks() lists the external volumes and
// diskAt() answers for one mount point; both end in diskFor(), which fills in the sizes and asks
// problem() for the verdict. The entry supplies the device that is looked up in sysfs, so without
// an entry the image and encryption checks are passed over.
const fs::path sysRoot = "/sys";

// The device's folder in /sys/dev/block, resolved; nothing for a device without one.
std::optional<fs::path> blockFolder(const std::string& device) {
    // With an error code, canonical() reports a missing path instead of throwing, so a device
    // without a block folder simply gives nothing.
    std::error_code error;
    fs::path resolved = fs::canonical(sysRoot / "dev" / "block" / device, error);
    if (error) return std::nullopt;
    return resolved;
}

// A partition's sysfs folder lies inside its disk's folder and holds a file named `partition`, so
// loop0p1 is judged by its parent, loop0. A device without a block folder counts as no image.
bool isImage(const std::string& device) {
    std::optional<fs::path> folder = blockFolder(device);
    if (!folder) return false;
    const fs::path disk = Files::exists(*folder / "partition") ? folder->parent_path() : *folder;
    return disk.filename().string().starts_with("loop");
}

// Device-mapper nodes carry `dm/uuid`, and cryptsetup starts it with "CRYPT-"; a plain partition
// has no such file and counts as not encrypted. The answer is shown with the disk and plays no
// part in problem().
bool isEncrypted(const std::string& device) {
    std::optional<fs::path> folder = blockFolder(device);
    if (!folder) return false;
    std::optional<std::string> uuid = Files::read(*folder / "dm" / "uuid");
    return uuid && uuid->starts_with("CRYPT-");
}

bool keepsPermissionsAndLinks(const std::string& type) {
    static constexpr std::array<std::string_view, 6> fit{"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs"};
    return std::find(fit.begin(), fit.end(), type) != fit.end();
}

// The first reason found is the one reported, so the order matters: a read-only exFAT disk is
// refused for its format. The mount table's type decides when there is an entry, while the message
// prefers the volume's own format name.
std::optional<std::string> problem(const DiskUsage::Volume& volume, const std::optional<Mounts::Entry>& entry) {
    const std::string type = entry ? entry->type : volume.format;
    if (!keepsPermissionsAndLinks(type)) {
        return (volume.format.empty() ? type : volume.format) + ": permissions and links are lost there; format the disk as ext4";
    }
    // The variable lifts this check alone; the ones below still apply to an image.
    if (entry && isImage(entry->device) && !Environment::variable("TAVRIN_MOVE_ALLOW_IMAGES")) return "a disk image";
    if (Files::exists(volume.path + "/Backups.backupdb") || Files::exists(volume.path + "/.com.apple.TimeMachine.supported") ||
        volume.name.starts_with("Time Machine")) {
        return "a Mac's backup disk";
    }
    // access() also asks about this user's rights, so a disk mounted writable but closed to the
    // user is refused as well.
    if ((entry && Mounts::isReadOnly(*entry)) || ::access(volume.path.c_str(), W_OK) != 0) return "read-only";
    return std::nullopt;
}

Disk diskFor(const DiskUsage::Volume& volume, const std::optional<Mounts::Entry>& entry) {
    Disk d;
    d.path = volume.path;
    d.name = volume.name;
    d.totalBytes = volume.totalBytes;
    d.freeBytes = std::max<std::int64_t>(volume.freeBytes, 0);
    struct statvfs st {};
    if (::statvfs(volume.path.c_str(), &st) == 0) {
        // f_bavail counts the blocks open to ordinary users, in units of f_frsize: 1,000,000
        // blocks of 4096 bytes are 4,096,000,000 bytes. The larger of the two figures is kept; if
        // statvfs() fails, the volume's own figure stands, raised to 0 if negative.
        d.freeBytes = std::max(d.freeBytes, static_cast<std::int64_t>(st.f_bavail) * static_cast<std::int64_t>(st.f_frsize));
    }
    d.format = volume.format;
    d.encrypted = entry && isEncrypted(entry->device);
    d.problem = problem(volume, entry);
    return d;
}

// The last mount at `mountPoint` (the one seen there).
std::optional<Mounts::Entry> mountAt(const std::string& mountPoint) {
    std::optional<Mounts::Entry> found;
    if (auto table = Mounts::read("/proc")) {
        for (const Mounts::Entry& e : *table) {
            // No break here: a later mount covers an earlier one at the same path, so the last
            // match must win.
            if (e.mountPoint == mountPoint) found = e;
        }
    }
    return found;
}

}  // namespace

std::vector<Disk> disks() {
    std::vector<Disk> out;
    for (const DiskUsage::Volume& v : DiskUsage::volumes()) {
        if (v.isStartup || v.isInternal) continue;
        out.push_back(diskFor(v, mountAt(v.path)));
    }
    return out;
}

std::optional<Disk> diskAt(const std::string& mountPoint) {
    const std::string path = fs::path(mountPoint).lexically_normal().string();
    // lexically_normal() keeps a trailing slash, which would defeat the exact comparison in
    // mountAt(): "/mnt/usb/" is looked up as "/mnt/usb", and "/" stays as it is.
    std::optional<Mounts::Entry> entry = mountAt(path.size() > 1 && path.ends_with('/') ? path.substr(0, path.size() - 1) : path);
    if (!entry) return std::nullopt;
    for (const DiskUsage::Volume& v : DiskUsage::volumes()) {
        if (v.path == entry->mountPoint) return diskFor(v, entry);
    }
    // Read-only mounts are no volume of the disk-usage list; they are described here.
    DiskUsage::Volume volume;
    volume.path = entry->mountPoint;
    volume.name = Mounts::label(*entry, sysRoot, "/dev").value_or(DiskPlaces::lastComponent(entry->mountPoint));
    volume.format = entry->type;
    if (std::optional<Mounts::Space> space = Mounts::space(entry->mountPoint)) {
        volume.totalBytes = space->totalBytes;
        volume.freeBytes = space->freeBytes;
    }
    return diskFor(volume, entry);
}

}  // namespace Relocation
