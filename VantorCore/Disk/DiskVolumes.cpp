/*
 * Turns the mount table and /sys into the list of volumes a scan can target, and answers which
 * folders a walk must stay out of. The readings supply each volume's name and sizes; the mount
 * table adds its file system type and device number, and that number leads through /sys to the
 * disk and the verdict on whether it is built in. The folder rules keep no state here: the
 * protected list is rebuilt from the home folder on each call, and the lock check compares whole
 * path strings against it, so callers must spell the home the same way throughout.
 */
#include "VantorCore/Disk/DiskVolumes.hpp"

#include "Platform/Files.hpp"
#include "Platform/Mounts.hpp"
#include "Platform/Paths.hpp"
#include "VantorCore/Disk/DiskPlaces.hpp"

#include <algorithm>
#include <array>
#include <map>

namespace DiskVolumes {

namespace fs = std::filesystem;

namespace {

// Follows links to the real path; none when the target does not exist or cannot be reached.
std::optional<fs::path> resolved(const fs::path& link) {
    std::error_code error;
    fs::path out = fs::canonical(link, error);
    if (error) return std::nullopt;
    return out;
}

bool throughOuterBus(const std::string& devicePath) {
    static constexpr std::array<std::string_view, 4> buses{"/usb", "/mmc", "ieee1394", "thunderbolt"};
    return std::any_of(buses.begin(), buses.end(),
                       [&](std::string_view bus) { return devicePath.find(bus) != std::string::npos; });
}

}  // namespace

bool isInternal(const std::string& device, const std::string& mountPoint, const fs::path& sys) {
    std::optional<fs::path> node = device.empty() ? std::nullopt : resolved(sys / "dev" / "block" / device);
    if (!node) return !(DiskPlaces::under(mountPoint, "/media") || DiskPlaces::under(mountPoint, "/run/media"));
    // A partition's folder lies inside its disk's folder.
    fs::path disk = Files::exists(*node / "partition") ? node->parent_path() : *node;
    // For "8:1" resolving to .../block/sda/sda1, the "partition" file moves the lookup up to sda,
    // the name /sys/block knows.
    const std::string name = disk.filename().string();
    if (name.starts_with("loop")) return false;
    if (std::optional<std::string> removable = Files::read(sys / "block" / name / "removable")) {
        if (removable->starts_with("1")) return false;
    }
    std::string path = disk.string();
    // No bus name contains "|", so a match cannot straddle the two joined paths.
    if (std::optional<fs::path> hardware = resolved(sys / "block" / name / "device")) path += "|" + hardware->string();
    return !throughOuterBus(path);
}

std::vector<DiskUsage::Volume> read(const HostRoots& roots, const SystemMetrics::SpaceReader& space) {
    std::map<std::string, Mounts::Entry> entries;  // the last mount of each point is the one seen
    if (std::optional<std::vector<Mounts::Entry>> table = Mounts::read(roots.proc)) {
        for (Mounts::Entry& entry : *table) entries[entry.mountPoint] = std::move(entry);
    }
    std::vector<DiskUsage::Volume> out;
    for (const SystemMetrics::Volume& v : SystemMetrics::readVolumes(roots, space)) {
        DiskUsage::Volume volume;
        volume.path = v.path;
        volume.name = v.name;
        volume.totalBytes = v.totalBytes;
        volume.freeBytes = v.freeBytes;
        volume.isStartup = v.path == "/";
        // A volume missing from the table gets an empty format and device, which leaves its mount
        // path alone to decide whether it is internal.
        auto entry = entries.find(v.path);
        volume.format = entry == entries.end() ? "" : entry->second.type;
        volume.isInternal = isInternal(entry == entries.end() ? "" : entry->second.device, v.path, roots.sys);
        out.push_back(std::move(volume));
    }
    std::stable_sort(out.begin(), out.end(), [](const DiskUsage::Volume& a, const DiskUsage::Volume& b) {
        if (a.isStartup != b.isStartup) return a.isStartup;
        return a.name < b.name;
    });
    return out;
}

}  // namespace DiskVolumes

namespace DiskUsage {

// Links are resolved so that the home compares equal to real paths; if that fails, the path is
// returned as given.
std::string home() {
    namespace fs = std::filesystem;
    const fs::path given = Paths::home();
    std::error_code error;
    fs::path real = fs::canonical(given, error);
    return error ? given.string() : real.string();
}

std::vector<Volume> volumes() { return DiskVolumes::read(HostRoots{}); }

std::optional<Volume> volume(const std::string& path, const std::vector<Volume>& list) {
    const Volume* best = nullptr;
    for (const Volume& v : list) {
        if (v.isStartup) continue;
        // The added "/" keeps /mnt/data from claiming /mnt/database. With /mnt/a and /mnt/a/b
        // mounted, /mnt/a/b/c goes to the longer /mnt/a/b.
        if (!(path == v.path || path.starts_with(v.path + "/"))) continue;
        if (!best || v.path.size() > best->path.size()) best = &v;
    }
    if (best) return *best;
    for (const Volume& v : list) {
        if (v.isStartup) return v;
    }
    return std::nullopt;
}

bool hasFullDiskAccess() { return true; }

std::vector<std::string> privacyFolders(const std::string& home) {
    std::vector<std::string> list;
    for (const char* name : {"Desktop", "Documents", "Downloads", "Library/Containers", "Library/Group Containers",
                             "Library/Daemon Containers", "Library/Mobile Documents", "Library/CloudStorage"}) {
        list.push_back(home + "/" + name);
    }
    const DiskPlaces::Places& places = DiskPlaces::of(home);
    for (const std::optional<std::string>& dir : {places.desktop, places.documents, places.downloads}) {
        // Exact duplicates are dropped, so a desktop folder in its usual place is listed once.
        if (dir && std::find(list.begin(), list.end(), *dir) == list.end()) list.push_back(*dir);
    }
    return list;
}

// Only the protected folder itself matches, not paths below it.
bool isLocked(const std::string& path, const std::string& home, const Access& access) {
    const std::vector<std::string> folders = privacyFolders(home);
    if (std::find(folders.begin(), folders.end(), path) == folders.end()) return false;
    if (access.allowed.contains(path)) return false;
    const bool cloud = path.ends_with("/Library/CloudStorage");
    // Settles all but one case: the cloud folder stays locked even with full disk access unless it
    // was allowed by path, full access opens the rest, and with neither grant everything listed is
    // locked. What remains is user-folder access alone, which opens just the desktop, documents
    // and downloads folders.
    if (!access.userFolders || cloud || access.fullDiskAccess) return cloud || !access.fullDiskAccess;
    const DiskPlaces::Places& places = DiskPlaces::of(home);
    const bool userFolder = path == home + "/Desktop" || path == home + "/Documents" || path == home + "/Downloads" ||
                            path == places.desktop || path == places.documents || path == places.downloads;
    return !userFolder;
}

}  // namespace DiskUsage
