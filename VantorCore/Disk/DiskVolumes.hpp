#pragma once
// The volumes a disk scan can target, read from the mount table and /sys: the readings'
// volumes (named as they name them) with their file system type and whether the disk is
// built in.

#include "Platform/HostStats.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Readings/SystemMetrics.hpp"

#include <filesystem>
#include <string>

namespace DiskVolumes {

// The volumes under `roots`: startup ("/") first, then by name in plain code-point order.
// Free space is the space available to unprivileged users; nothing is purgeable.
std::vector<DiskUsage::Volume> read(const HostRoots& roots, const SystemMetrics::SpaceReader& space = Mounts::space);

// Whether the block device "major:minor" mounted at `mountPoint` is built in. Not built in:
// a loop device, a disk whose <sys>/block/X/removable is 1, or whose device path runs
// through usb, mmc, ieee1394 or thunderbolt. A device that cannot be resolved in <sys>
// (a virtual one, a fixture without it) counts as external only when mounted under
// /media or /run/media.
bool isInternal(const std::string& device, const std::string& mountPoint, const std::filesystem::path& sys);

}  // namespace DiskVolumes
