#pragma once
// The machine's figures for the interval between two readings (CPU) together with the
// figures of the moment they are built (memory, load, volumes, heat, power mode).

#include "Platform/Clock.hpp"
#include "Platform/HostStats.hpp"
#include "Platform/Mounts.hpp"
#include "Platform/ThermalZones.hpp"
#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/CoreClusters.hpp"
#include "VantorCore/Readings/SystemReading.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

struct SystemMetrics {
    struct CPU {
        double usage = 0;  // busy share of all ticks of the interval, 0 to 1
        int logicalCores = 0;
        int performanceCores = 0;
        int efficiencyCores = 0;
        double loadAverage1m = 0;
        double loadAverage5m = 0;
        double freeCores = 0;  // (1 − usage) × logicalCores
        // Absent when no ticks passed.
        std::optional<double> user;
        std::optional<double> system;
        // Usage of each logical CPU, 0 to 1, efficiency cores first; absent when the two
        // readings do not have the same, non-empty set of CPUs.
        std::optional<std::vector<double>> cores;
        std::optional<double> loadAverage15m;

        // The mean of `cores` over [from, to); absent without `cores` or when the range
        // is empty or reaches outside the list.
        std::optional<double> meanUsage(long long from, long long to) const;
        // The mean of the first `efficiencyCores` entries of `cores`.
        std::optional<double> efficiencyUsage() const;
        // The mean of the entries of `cores` after the efficiency cores.
        std::optional<double> performanceUsage() const;

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("usage", self.usage)("logicalCores", self.logicalCores)("performanceCores", self.performanceCores)(
                "efficiencyCores", self.efficiencyCores)("loadAverage1m", self.loadAverage1m)(
                "loadAverage5m", self.loadAverage5m)("freeCores", self.freeCores)("user", self.user)(
                "system", self.system)("cores", self.cores)("loadAverage15m", self.loadAverage15m);
        }
    };

    struct Memory {
        std::uint64_t totalBytes = 0;
        std::uint64_t usedBytes = 0;  // app + wired + compressed, at most totalBytes
        std::uint64_t appBytes = 0;
        std::uint64_t wiredBytes = 0;
        std::uint64_t compressedBytes = 0;
        std::uint64_t cachedBytes = 0;
        std::uint64_t availableBytes = 0;  // totalBytes − usedBytes
        std::string pressure = "normal";   // "normal", "warning" or "critical"
        std::uint64_t swapUsedBytes = 0;
        std::uint64_t swapTotalBytes = 0;
        double swapOutsPerSecond = 0;  // pages, as the kernel counts them

        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("totalBytes", self.totalBytes)("usedBytes", self.usedBytes)("appBytes", self.appBytes)(
                "wiredBytes", self.wiredBytes)("compressedBytes", self.compressedBytes)(
                "cachedBytes", self.cachedBytes)("availableBytes", self.availableBytes)("pressure", self.pressure)(
                "swapUsedBytes", self.swapUsedBytes)("swapTotalBytes", self.swapTotalBytes)(
                "swapOutsPerSecond", self.swapOutsPerSecond);
        }
    };

    struct Volume {
        std::string path;  // mount point
        std::string name;
        std::int64_t totalBytes = 0;
        std::int64_t freeBytes = 0;

        friend bool operator==(const Volume&, const Volume&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("path", self.path)("name", self.name)("totalBytes", self.totalBytes)("freeBytes", self.freeBytes);
        }
    };

    Date timestamp;
    double sampleSeconds = 0.001;  // uptime seconds between the two readings, at least 0.001
    CPU cpu;
    Memory memory;
    std::vector<Volume> volumes;
    std::string thermalState = "unknown";  // "nominal", "fair", "serious", "critical" or "unknown"
    bool lowPowerMode = false;

    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("timestamp", self.timestamp)("sampleSeconds", self.sampleSeconds)("cpu", self.cpu)("memory", self.memory)(
            "volumes", self.volumes)("thermalState", self.thermalState)("lowPowerMode", self.lowPowerMode);
    }

    // The volume mounted at "/", else the first volume; absent without volumes, which
    // means its space is unknown (never that it is full).
    std::optional<Volume> bootVolume() const;

    // The figures of this machine for the interval from `before` to `after`. Never fails.
    static SystemMetrics between(const SystemReading& before, const SystemReading& after);
    // The same, reading the instantaneous figures under `roots`.
    static SystemMetrics between(const SystemReading& before, const SystemReading& after, const HostRoots& roots,
                                 const CoreClusters& clusters);

    // Per-CPU usage of two equally long core lists: 0 where no ticks passed, else the
    // busy share, at most 1.
    static std::vector<double> coreUsage(const std::vector<SystemReading::Core>& before,
                                         const std::vector<SystemReading::Core>& after);

    using SpaceReader = std::function<std::optional<Mounts::Space>(const std::filesystem::path&)>;
    // The volumes that count, in mount order. When the mount table does not list "/" (a
    // chroot, a container whose root is no mount point) or cannot be read, "/" itself is
    // examined first, so the boot volume is the process's own root.
    static std::vector<Volume> readVolumes(const HostRoots& roots = {}, const SpaceReader& space = Mounts::space);

    // Memory and swap figures from the kernel's memory counts (swapOutsPerSecond and
    // pressure are left as they are).
    static Memory memoryFrom(const HostStats::MemoryCounts& counts, std::uint64_t physicalMemory);
    // "critical", "warning" or "normal".
    static std::string pressureFrom(const std::optional<HostStats::MemoryPressure>& pressure,
                                    const HostStats::MemoryCounts& counts);
    static std::string thermalStateText(ThermalZones::State state);
};
