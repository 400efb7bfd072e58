#include "VantorCore/Readings/SystemMetrics.hpp"

#include "VantorCore/Text/Utf8.hpp"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

// The growth of a cumulative counter. A counter that went backwards (a CPU taken
// offline, the kernel correcting its iowait accounting, a read that failed and gave 0)
// counts as no growth, never as a negative or wrapped-around one.
std::uint64_t growth(std::uint64_t before, std::uint64_t after) { return after >= before ? after - before : 0; }

std::uint64_t sum(std::uint64_t a, std::uint64_t b) {
    return a > std::numeric_limits<std::uint64_t>::max() - b ? std::numeric_limits<std::uint64_t>::max() : a + b;
}

std::uint64_t less(std::uint64_t a, std::uint64_t b) { return a >= b ? a - b : 0; }

double share(std::uint64_t part, std::uint64_t whole) {
    return std::min(static_cast<double>(part) / static_cast<double>(whole), 1.0);
}

bool sameCpus(const std::vector<SystemReading::Core>& a, const std::vector<SystemReading::Core>& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](const auto& x, const auto& y) { return x.cpu == y.cpu; });
}

std::string lastComponent(const std::string& path) {
    std::string_view p = path;
    while (p.size() > 1 && p.back() == '/') p.remove_suffix(1);
    size_t slash = p.rfind('/');
    if (p == "/" || slash == std::string_view::npos) return std::string(p);
    return std::string(p.substr(slash + 1));
}

}  // namespace

std::optional<double> SystemMetrics::CPU::meanUsage(long long from, long long to) const {
    if (!cores || from < 0 || to <= from || to > static_cast<long long>(cores->size())) return std::nullopt;
    double total = 0;
    for (long long i = from; i < to; ++i) total += (*cores)[static_cast<size_t>(i)];
    return total / static_cast<double>(to - from);
}

std::optional<double> SystemMetrics::CPU::efficiencyUsage() const {
    if (efficiencyCores <= 0) return std::nullopt;
    return meanUsage(0, efficiencyCores);
}

std::optional<double> SystemMetrics::CPU::performanceUsage() const {
    if (!cores || efficiencyCores < 0) return std::nullopt;
    return meanUsage(efficiencyCores, static_cast<long long>(cores->size()));
}

std::optional<SystemMetrics::Volume> SystemMetrics::bootVolume() const {
    for (const Volume& v : volumes) {
        if (v.path == "/") return v;
    }
    if (!volumes.empty()) return volumes.front();
    return std::nullopt;
}

std::vector<double> SystemMetrics::coreUsage(const std::vector<SystemReading::Core>& before,
                                             const std::vector<SystemReading::Core>& after) {
    std::vector<double> usage;
    size_t n = std::min(before.size(), after.size());
    usage.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        std::uint64_t total = growth(before[i].total, after[i].total);
        usage.push_back(total == 0 ? 0.0 : share(growth(before[i].busy, after[i].busy), total));
    }
    return usage;
}

SystemMetrics SystemMetrics::between(const SystemReading& before, const SystemReading& after) {
    return between(before, after, HostRoots{}, CoreClusters::current());
}

SystemMetrics SystemMetrics::between(const SystemReading& before, const SystemReading& after, const HostRoots& roots,
                                     const CoreClusters& clusters) {
    SystemMetrics m;
    CPU& cpu = m.cpu;
    cpu.logicalCores = HostStats::activeProcessorCount(roots.sys);

    std::uint64_t ticks = growth(before.totalTicks, after.totalTicks);
    if (ticks != 0) {
        cpu.usage = share(growth(before.busyTicks, after.busyTicks), ticks);
        cpu.user = share(growth(before.userTicks, after.userTicks), ticks);
        cpu.system = share(growth(before.systemTicks, after.systemTicks), ticks);
    }

    HostStats::LoadAverages load = HostStats::readLoadAverages(roots.proc).value_or(HostStats::LoadAverages{});
    cpu.loadAverage1m = load.oneMinute;
    cpu.loadAverage5m = load.fiveMinutes;
    cpu.loadAverage15m = load.fifteenMinutes;

    double seconds = after.time - before.time;
    m.sampleSeconds = std::isfinite(seconds) ? std::max(seconds, 0.001) : 0.001;

    // Per-core figures only when both readings list the same CPUs in the same order; a
    // CPU that went offline or came online in between leaves them out.
    if (!after.cores.empty() && sameCpus(before.cores, after.cores)) cpu.cores = coreUsage(before.cores, after.cores);

    cpu.performanceCores = clusters.performance;
    cpu.efficiencyCores = clusters.efficiency;

    HostStats::MemoryCounts counts = HostStats::readMemoryCounts(roots.proc);
    m.memory = memoryFrom(counts, counts.failed ? HostStats::physicalMemory(roots.proc) : counts.memTotal);
    m.memory.swapOutsPerSecond = static_cast<double>(growth(before.swapOuts, after.swapOuts)) / m.sampleSeconds;
    m.memory.pressure = pressureFrom(HostStats::readMemoryPressure(roots.proc), counts);

    m.thermalState = thermalStateText(ThermalZones::state(roots.sys));
    cpu.freeCores = (1.0 - cpu.usage) * cpu.logicalCores;
    m.timestamp = Clock::now();
    m.volumes = readVolumes(roots);
    m.lowPowerMode = HostStats::lowPowerMode(roots);
    return m;
}

SystemMetrics::Memory SystemMetrics::memoryFrom(const HostStats::MemoryCounts& counts, std::uint64_t physicalMemory) {
    Memory memory;
    memory.totalBytes = physicalMemory;
    memory.availableBytes = physicalMemory;
    if (counts.failed) return memory;
    // How the kernel's memory figures stand for the kinds of memory this system shows:
    // - app: anonymous memory of processes (heaps, stacks) and shared memory (tmpfs,
    //   shared anonymous mappings), which stay until their owner frees them;
    memory.appBytes = sum(counts.anonPages, counts.shmem);
    // - wired: memory the kernel cannot reclaim or page out: unevictable (mlocked) pages,
    //   unreclaimable slab, kernel stacks and page tables;
    memory.wiredBytes = sum(sum(counts.unevictable, counts.sUnreclaim), sum(counts.kernelStack, counts.pageTables));
    // - compressed: the compressed swap cache in memory (zswap), 0 without it;
    memory.compressedBytes = counts.zswap;
    // - cached: file pages and reclaimable slab the kernel can drop at will; shared memory
    //   is counted in Cached by the kernel but is app memory here.
    memory.cachedBytes = less(sum(sum(counts.cached, counts.buffers), counts.sReclaimable), counts.shmem);
    memory.usedBytes = std::min(sum(sum(memory.appBytes, memory.wiredBytes), memory.compressedBytes), memory.totalBytes);
    memory.availableBytes = memory.totalBytes - memory.usedBytes;
    memory.swapTotalBytes = counts.swapTotal;
    memory.swapUsedBytes = less(counts.swapTotal, counts.swapFree);
    return memory;
}

std::string SystemMetrics::pressureFrom(const std::optional<HostStats::MemoryPressure>& pressure,
                                        const HostStats::MemoryCounts& counts) {
    if (pressure) {
        // Pressure stall information: the share of the last ten seconds in which all
        // (full) or some (some) runnable tasks waited for memory.
        if (pressure->fullAvg10 >= 10) return "critical";
        if (pressure->someAvg10 >= 10) return "warning";
        return "normal";
    }
    // Kernels without it: how much memory could still be had without swapping.
    if (counts.failed || !counts.memAvailable || counts.memTotal == 0) return "normal";
    double available = static_cast<double>(*counts.memAvailable) / static_cast<double>(counts.memTotal);
    if (available < 0.05) return "critical";
    if (available < 0.10) return "warning";
    return "normal";
}

std::string SystemMetrics::thermalStateText(ThermalZones::State state) {
    switch (state) {
        case ThermalZones::State::nominal: return "nominal";
        case ThermalZones::State::fair: return "fair";
        case ThermalZones::State::serious: return "serious";
        case ThermalZones::State::critical: return "critical";
        case ThermalZones::State::unknown: return "unknown";
    }
    return "unknown";
}

std::vector<SystemMetrics::Volume> SystemMetrics::readVolumes(const HostRoots& roots, const SpaceReader& space) {
    std::optional<std::vector<Mounts::Entry>> table = Mounts::read(roots.proc);
    std::vector<Mounts::Entry> entries = table ? Mounts::volumes(*table) : std::vector<Mounts::Entry>{};
    // A chroot, or a container whose root is no mount point of its own, lists no "/" (nor
    // does an unreadable table): the process's own root then stands for the boot volume.
    // Nothing says which device it is, so it has no label.
    bool rootListed = table && std::any_of(table->begin(), table->end(),
                                           [](const Mounts::Entry& e) { return e.mountPoint == "/"; });
    if (!rootListed) {
        Mounts::Entry root;
        root.mountPoint = "/";
        entries.insert(entries.begin(), std::move(root));
    }
    std::vector<Volume> out;
    for (const Mounts::Entry& entry : entries) {
        std::optional<Mounts::Space> s = space(entry.mountPoint);
        if (!s || s->totalBytes <= 0) continue;
        Volume v;
        v.path = Utf8::repaired(entry.mountPoint);
        // The root volume goes by its file system label where it has one; every other
        // volume by the last component of its mount point.
        std::optional<std::string> label;
        if (entry.mountPoint == "/") label = Mounts::label(entry, roots.sys, roots.dev);
        v.name = label && !label->empty() ? Utf8::repaired(*label) : lastComponent(v.path);
        v.totalBytes = s->totalBytes;
        v.freeBytes = std::max<std::int64_t>(s->freeBytes, 0);
        out.push_back(std::move(v));
    }
    return out;
}
