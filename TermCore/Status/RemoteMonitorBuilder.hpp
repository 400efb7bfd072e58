#pragma once
// The detail page of this machine as paired devices show it, and its chart series: pure
// conversions of one snapshot, the metric history, the latency samples and the load trace.
// Numbers that are not finite are left out (optional fields) or sent as 0.

#include "RemoteCore/Wire/RemoteMetrics.hpp"
#include "RemoteCore/Wire/RemoteMonitor.hpp"
#include "VantorCore/Readings/DriveHealth.hpp"
#include "VantorCore/Readings/HDDHealth.hpp"
#include "VantorCore/Readings/Latency.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>
#include <vector>

namespace RemoteBuilders {

// Processes (6 by CPU, 8 by memory, 5 with disk traffic), drives, disks, links,
// sensors, devices and power of one snapshot.
RemoteMonitor monitor(const VantorSnapshot& snapshot);
// The UPS when there is one, else the machine's battery; nothing without either.
std::optional<RemotePower> power(const std::optional<SensorReport>& sensors);
RemoteDrive drive(const DriveHealth& drive);
RemoteHDD hdd(const HDDHealth& hdd);
RemoteProcess process(const ProcessSample& sample);
// Every history point in order, the latency samples (empty without a reading) and the
// load trace when given.
RemoteMetrics metrics(const std::vector<MetricHistory::Point>& history, const std::optional<Latency>& latency,
                      const std::optional<LoadTrace>& trace);

}  // namespace RemoteBuilders
