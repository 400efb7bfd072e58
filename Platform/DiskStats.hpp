#pragma once
// Bytes read from and written to the machine's disks since boot, from /proc/diskstats.

#include <cstdint>
#include <filesystem>
#include <string>

namespace DiskStats {

struct Totals {
    std::uint64_t readBytes = 0;
    std::uint64_t writeBytes = 0;
    friend bool operator==(const Totals&, const Totals&) = default;
};

// Sums over whole disks only: a device counts when /sys/block/<name> exists and it is not
// a loop, RAM, compressed-RAM, device-mapper or software-RAID device (those would count
// the same bytes twice or are no disks). Sectors are 512 bytes in this file whatever the
// disk's own sector size. Both 0 when /proc/diskstats cannot be read.
Totals read(const std::filesystem::path& procRoot = "/proc", const std::filesystem::path& sysRoot = "/sys");

// True for the device names that are never counted (loop*, ram*, zram*, dm-*, md*).
bool isPseudoDisk(const std::string& name);

}  // namespace DiskStats
