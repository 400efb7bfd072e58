#include "VantorCore/Readings/SensorCounters.hpp"

#include "Platform/Clock.hpp"
#include "Platform/DiskStats.hpp"

SensorCounters SensorCounters::now(const Network::Sources& sources) {
    SensorCounters counters;
    DiskStats::Totals disks = DiskStats::read(sources.procRoot, sources.sysRoot);
    counters.diskRead = disks.readBytes;
    counters.diskWrite = disks.writeBytes;
    // System uptime that stands still during sleep, as rates are measured over it.
    counters.time = Clock::monotonicSeconds();
    counters.interfaces = Network::counters(sources);
    return counters;
}
