#include "VantorCore/Readings/SystemReading.hpp"

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/CoreClusters.hpp"

#include <algorithm>

namespace {

// How the columns of /proc/stat count: busy is user + nice + system, with the kernel's
// interrupt work (irq, softirq) counted as system time and time taken by the hypervisor
// (steal) as busy, since it is not free for this machine either; idle includes the time
// spent waiting for I/O (iowait), during which the CPU could run other work.
std::uint64_t userOf(const HostStats::CpuTicks& t) { return t.user + t.nice; }
std::uint64_t systemOf(const HostStats::CpuTicks& t) { return t.system + t.irq + t.softirq; }
std::uint64_t busyOf(const HostStats::CpuTicks& t) { return userOf(t) + systemOf(t) + t.steal; }
std::uint64_t totalOf(const HostStats::CpuTicks& t) { return busyOf(t) + t.idle + t.iowait; }

}  // namespace

SystemReading SystemReading::now() { return read(HostRoots{}, CoreClusters::efficiencyCpus()); }

SystemReading SystemReading::read(const HostRoots& roots, const std::vector<int>& efficiencyCpus) {
    SystemReading reading;
    HostStats::CpuStat stat = HostStats::readCpuStat(roots.proc);
    reading.bootTime = stat.bootTime;

    auto isEfficiency = [&](int cpu) {
        return std::find(efficiencyCpus.begin(), efficiencyCpus.end(), cpu) != efficiencyCpus.end();
    };
    // Efficiency cores first, so the first `efficiencyCores` entries of the per-core
    // usage are theirs.
    std::stable_partition(stat.cpus.begin(), stat.cpus.end(),
                          [&](const HostStats::CpuLine& line) { return isEfficiency(line.cpu); });
    for (const HostStats::CpuLine& line : stat.cpus) {
        reading.cores.push_back(Core{busyOf(line.ticks), totalOf(line.ticks), line.cpu});
    }

    // The sums come from the kernel's all-CPU line, which keeps counting the ticks of a
    // CPU taken offline, so they do not drop when one goes away.
    HostStats::CpuTicks all;
    if (stat.all) {
        all = *stat.all;
    } else {
        for (const HostStats::CpuLine& line : stat.cpus) {
            all.user += line.ticks.user;
            all.nice += line.ticks.nice;
            all.system += line.ticks.system;
            all.idle += line.ticks.idle;
            all.iowait += line.ticks.iowait;
            all.irq += line.ticks.irq;
            all.softirq += line.ticks.softirq;
            all.steal += line.ticks.steal;
        }
    }
    reading.busyTicks = busyOf(all);
    reading.totalTicks = totalOf(all);
    reading.userTicks = userOf(all);
    reading.systemTicks = systemOf(all);

    reading.time = Clock::monotonicSeconds();
    reading.swapOuts = HostStats::readSwapOuts(roots.proc).value_or(0);
    return reading;
}
