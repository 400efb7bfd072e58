#pragma once
// The kernel's host-wide counters: CPU ticks per processor, memory and swap figures,
// the swap-out count, load averages, memory pressure, which processors are online and
// of which kind, and the power profile. Every reader takes the folder it reads from, so
// a test can point it at a fixture tree; a source that cannot be read gives its
// "nothing" value, never an exception.

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

// The folders the host readers look in.
struct HostRoots {
    std::filesystem::path proc = "/proc";
    std::filesystem::path sys = "/sys";
    std::filesystem::path dev = "/dev";
    // Where the power-profiles daemon keeps its current profile.
    std::filesystem::path powerProfileState = "/var/lib/power-profiles-daemon/state.ini";
};

namespace HostStats {

// One CPU line of /proc/stat, in clock ticks. The kernel already counts guest time
// inside `user` and `nice`.
struct CpuTicks {
    std::uint64_t user = 0;
    std::uint64_t nice = 0;
    std::uint64_t system = 0;
    std::uint64_t idle = 0;
    std::uint64_t iowait = 0;
    std::uint64_t irq = 0;
    std::uint64_t softirq = 0;
    std::uint64_t steal = 0;
    friend bool operator==(const CpuTicks&, const CpuTicks&) = default;
};

struct CpuLine {
    int cpu = 0;  // the N of "cpuN"
    CpuTicks ticks;
    friend bool operator==(const CpuLine&, const CpuLine&) = default;
};

struct CpuStat {
    // The "cpu" line: every processor since boot, including ones taken offline since.
    std::optional<CpuTicks> all;
    // The "cpuN" lines of the online processors, in the kernel's order.
    std::vector<CpuLine> cpus;
    // The "btime" line: the wall-clock second the machine started.
    std::optional<std::uint64_t> bootTime;
};

CpuStat parseCpuStat(std::string_view text);
// Empty when <proc>/stat cannot be read.
CpuStat readCpuStat(const std::filesystem::path& proc);

// A kernel CPU list such as "0-3,8,10-11", ascending and without repeats; nothing when
// the text is not such a list. An empty text is an empty list.
std::optional<std::vector<int>> parseCpuList(std::string_view text);

// The number of online processors from <sys>/devices/system/cpu/online; nothing when
// that cannot be read.
std::optional<int> onlineCpuCount(const std::filesystem::path& sys);
// The online count, else the C library's count of online processors, never below 1.
int activeProcessorCount(const std::filesystem::path& sys);

// The processor kinds of a hybrid CPU: the efficiency cores from
// <sys>/devices/cpu_atom/cpus, the performance cores from <sys>/devices/cpu_core/cpus.
// Both lists are empty on a CPU with one kind of core.
struct CoreKinds {
    std::vector<int> efficiency;
    std::vector<int> performance;
    friend bool operator==(const CoreKinds&, const CoreKinds&) = default;
};
CoreKinds readCoreKinds(const std::filesystem::path& sys);

// The figures of /proc/meminfo this system uses, in bytes. A field the kernel does not
// have reads as 0 (`memAvailable` as absent).
struct MemoryCounts {
    bool failed = true;  // the file could not be read or has no MemTotal
    std::uint64_t memTotal = 0;
    std::optional<std::uint64_t> memAvailable;
    std::uint64_t anonPages = 0;
    std::uint64_t shmem = 0;
    std::uint64_t unevictable = 0;
    std::uint64_t sUnreclaim = 0;
    std::uint64_t kernelStack = 0;
    std::uint64_t pageTables = 0;
    std::uint64_t zswap = 0;
    std::uint64_t cached = 0;
    std::uint64_t buffers = 0;
    std::uint64_t sReclaimable = 0;
    std::uint64_t swapTotal = 0;
    std::uint64_t swapFree = 0;
};
MemoryCounts parseMemInfo(std::string_view text);
MemoryCounts readMemoryCounts(const std::filesystem::path& proc);

// MemTotal, else the C library's physical page count times the page size.
std::uint64_t physicalMemory(const std::filesystem::path& proc);

// The cumulative count of pages written to swap (`pswpout` of <proc>/vmstat).
std::optional<std::uint64_t> readSwapOuts(const std::filesystem::path& proc);

struct LoadAverages {
    double oneMinute = 0;
    double fiveMinutes = 0;
    double fifteenMinutes = 0;
};
// Nothing when <proc>/loadavg cannot be read or holds anything but three finite,
// non-negative numbers first.
std::optional<LoadAverages> readLoadAverages(const std::filesystem::path& proc);

// The ten-second averages of <proc>/pressure/memory, in percent of wall time.
struct MemoryPressure {
    double someAvg10 = 0;
    double fullAvg10 = 0;
};
// Nothing when the kernel has no pressure information (or it cannot be read).
std::optional<MemoryPressure> readMemoryPressure(const std::filesystem::path& proc);
std::optional<MemoryPressure> parseMemoryPressure(std::string_view text);

// Low-power mode: the firmware's platform profile is "low-power"; where the firmware
// has no profile, the power-profiles daemon's saved profile is "power-saver".
bool lowPowerMode(const HostRoots& roots);

}  // namespace HostStats
