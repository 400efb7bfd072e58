#include "TermCore/Status/RemoteMonitorBuilder.hpp"

#include "TermCore/Status/FiniteNumbers.hpp"
#include "VantorCore/Alerts/DiskVerdict.hpp"

#include <algorithm>
#include <optional>
#include <string>

namespace RemoteBuilders {

namespace {

template <class T> std::optional<double> asReal(const std::optional<T>& value) {
    return value ? std::optional<double>(static_cast<double>(*value)) : std::nullopt;
}

template <class T> std::optional<std::int64_t> asWhole(const std::optional<T>& value) {
    return value ? std::optional<std::int64_t>(*value) : std::nullopt;
}

// The first `count` samples whose key is above `floor` after a stable sort by `key`, highest
// first. The samples are ordered by reference: copying hundreds of them, command lines and
// all, cost more than the rest of the page.
template <class Key>
std::vector<RemoteProcess> leading(const std::vector<ProcessSample>& samples, std::size_t count, Key key,
                                   std::optional<double> floor = std::nullopt) {
    std::vector<const ProcessSample*> order;
    order.reserve(samples.size());
    for (const ProcessSample& s : samples)
        if (!floor || static_cast<double>(key(s)) > *floor) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(), [&](const ProcessSample* a, const ProcessSample* b) { return key(*a) > key(*b); });
    std::vector<RemoteProcess> result;
    for (std::size_t i = 0; i < order.size() && i < count; ++i) result.push_back(process(*order[i]));
    return result;
}

void judge(const DiskVerdict& verdict, std::optional<std::string>& diskID, std::optional<std::string>& level,
           std::optional<std::string>& reason) {
    diskID = verdict.id;
    level = verdict.level ? std::string(rawValue(*verdict.level)) : std::string("unknown");
    if (verdict.reason) reason = std::string(rawValue(*verdict.reason));
}

}  // namespace

RemoteProcess process(const ProcessSample& sample) {
    RemoteProcess p;
    p.pid = sample.pid;
    p.name = sample.name;
    p.cpu = sample.cpuPercent;
    p.memory = static_cast<double>(sample.memoryBytes);
    p.real = asReal(sample.realBytes);
    p.privateBytes = asReal(sample.privateBytes);
    p.read = sample.diskReadPerSec;
    p.write = sample.diskWritePerSec;
    p.ai = sample.category == ProcessCategory::aiAgent || sample.category == ProcessCategory::aiTask;
    return p;
}

RemoteDrive drive(const DriveHealth& d) {
    RemoteDrive r;
    r.name = d.name;
    r.celsius = asWhole(d.celsius);
    r.percentUsed = d.percentUsed;
    r.availableSpare = d.availableSpare;
    r.powerOnHours = d.powerOnHours;
    r.powerCycles = d.powerCycles;
    r.bytesWritten = d.bytesWritten;
    r.bytesRead = d.bytesRead;
    r.spareThreshold = d.spareThreshold;
    r.mediaErrors = d.mediaErrors;
    r.unsafeShutdowns = d.unsafeShutdowns;
    r.criticalWarning = d.criticalWarning;
    r.failing = d.criticalWarning != 0 || d.availableSpare < d.spareThreshold || d.mediaErrors != 0;
    judge(DiskVerdict::ofSSD(d), r.diskID, r.verdict, r.reason);
    return r;
}

RemoteHDD hdd(const HDDHealth& h) {
    RemoteHDD r;
    r.id = h.id;
    r.name = h.name;
    r.passed = h.passed;
    r.reallocated = h.reallocated;
    r.pending = h.pending;
    r.uncorrectable = h.uncorrectable;
    r.crcErrors = h.crcErrors;
    r.celsius = asWhole(h.celsius);
    r.powerOnHours = h.powerOnHours;
    r.powerCycles = h.powerCycles;
    r.date = h.date;
    // A baseline is sent only when the counter has grown past it.
    if (h.reallocatedGrew()) r.reallocatedBefore = h.reallocatedBefore;
    if (h.crcGrew()) r.crcErrorsBefore = h.crcErrorsBefore;
    r.failing = h.failing();
    r.warning = h.warning();
    judge(DiskVerdict::ofHDD(h), r.diskID, r.verdict, r.reason);
    return r;
}

std::optional<RemotePower> power(const std::optional<SensorReport>& sensors) {
    if (!sensors) return std::nullopt;
    RemotePower p;
    if (const std::optional<PowerReading>& ups = sensors->ups) {
        p.kind = "ups";
        p.name = ups->name;
        p.percent = ups->percent;
        p.onBattery = ups->onBattery;
        p.charging = ups->charging;
        p.minutesLeft = asWhole(ups->minutesLeft);
        if (ups->shutdown) {
            p.macShutdownPercent = asWhole(ups->shutdown->percent);
            p.macShutdownMinutesLeft = asWhole(ups->shutdown->minutesLeft);
            p.macShutdownAfterMinutes = asWhole(ups->shutdown->afterMinutes);
        }
        return p;
    }
    if (const std::optional<SensorReport::Battery>& battery = sensors->battery) {
        p.kind = "battery";
        p.percent = battery->percent;
        p.onBattery = !battery->onAC;
        p.charging = battery->charging;
        if (!battery->onAC) p.minutesLeft = asWhole(battery->minutesLeft);
        return p;
    }
    return std::nullopt;
}

RemoteMonitor monitor(const VantorSnapshot& snapshot) {
    const SystemMetrics& metrics = snapshot.metrics;
    const std::optional<SensorReport>& sensors = snapshot.sensors;
    const std::optional<MonitorExtras>& extras = snapshot.extras;
    RemoteMonitor m;
    if (sensors) {
        m.model = sensors->model;
        m.chip = sensors->chip;
        m.uptime = sensors->uptimeSeconds;
        m.cpuMaxCelsius = sensors->cpuMaxCelsius;
        m.diskRead = sensors->diskReadBytesPerSec;
        m.diskWrite = sensors->diskWriteBytesPerSec;
        m.netIn = sensors->networkInBytesPerSec;
        m.netOut = sensors->networkOutBytesPerSec;
        m.gpuPercent = asWhole(sensors->gpuPercent);
        m.gpuCelsius = sensors->gpuCelsius;
        m.watts = sensors->systemWatts;
        if (const auto& b = sensors->battery)
            m.battery = RemoteBattery{b->percent,           b->charging, b->onAC, asWhole(b->minutesLeft),
                                      asWhole(b->healthPercent), asWhole(b->cycleCount)};
        std::vector<SensorReport::Temperature> hottest = sensors->temperatures;
        std::stable_sort(hottest.begin(), hottest.end(),
                         [](const auto& a, const auto& b) { return a.celsius > b.celsius; });
        for (std::size_t i = 0; i < hottest.size() && i < 8; ++i) m.temperatures.push_back({hottest[i].name, hottest[i].celsius});
        for (const FanInfo& fan : sensors->fans) m.fans.push_back(fan.rpm);
        if (sensors->connections)
            for (const NetworkConnection& c : *sensors->connections)
                m.connections.push_back({c.name, c.linkBitsPerSec, c.wifi ? c.wifi->standard : std::nullopt,
                                         c.wifi ? asWhole(c.wifi->rssi) : std::nullopt, c.address});
    }
    m.cpuUser = metrics.cpu.user;
    m.cpuSystem = metrics.cpu.system;
    m.coreLoads = metrics.cpu.cores;
    m.efficiencyCores = metrics.cpu.efficiencyCores;
    m.loadAverage = {metrics.cpu.loadAverage1m, metrics.cpu.loadAverage5m, metrics.cpu.loadAverage15m.value_or(0)};
    m.cpuProcesses = leading(snapshot.processes, 6, [](const ProcessSample& p) { return p.cpuPercent; });
    m.memoryProcesses = leading(snapshot.processes, 8, [](const ProcessSample& p) { return p.memoryBytes; });
    m.diskProcesses = leading(snapshot.processes, 5, [](const ProcessSample& p) { return p.diskIO(); }, 0.0);
    m.memoryApp = static_cast<double>(metrics.memory.appBytes);
    m.memoryWired = static_cast<double>(metrics.memory.wiredBytes);
    m.memoryCompressed = static_cast<double>(metrics.memory.compressedBytes);
    m.memoryCached = static_cast<double>(metrics.memory.cachedBytes);
    if (extras) {
        if (extras->drives)
            for (const DriveHealth& d : *extras->drives) m.drives.push_back(drive(d));
        if (extras->hdds) {
            m.hdds.emplace();
            for (const HDDHealth& h : *extras->hdds) m.hdds->push_back(hdd(h));
        }
        m.hddsWaiting = extras->hddsWaiting;
        m.noSMART = extras->noSMART;
        if (extras->latency) {
            m.latencyMs = extras->latency->lastMs;
            m.jitterMs = extras->latency->jitterMs();
        }
        if (extras->publicAddress) m.publicIP = extras->publicAddress->ip;
        if (extras->devices)
            for (const DeviceBattery& d : *extras->devices)
                m.devices.push_back({d.name, d.kind, asWhole(d.percent), asWhole(d.left), asWhole(d.right),
                                     asWhole(d.caseLevel)});
    }
    m.thermal = metrics.thermalState;
    m.power = power(sensors);
    FiniteNumbers::keep(m);
    return m;
}

RemoteMetrics metrics(const std::vector<MetricHistory::Point>& history, const std::optional<Latency>& latency,
                      const std::optional<LoadTrace>& trace) {
    RemoteMetrics r;
    for (const MetricHistory::Point& p : history)
        r.points.push_back({p.date, p.cpu, p.cpuSystem, p.memory, p.netIn, p.netOut, p.diskRead, p.diskWrite, p.gpu,
                            p.watts, p.cpuCelsius});
    if (latency) r.latency = latency->samples;
    if (trace) r.trace = RemoteTrace(*trace);
    FiniteNumbers::keep(r);
    return r;
}

}  // namespace RemoteBuilders
