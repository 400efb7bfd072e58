/*
 * Assembles a sensor report from kernel files, the controller and the UPS service. Rates come from
 * the difference between two sets of counters supplied by the caller, so no earlier reading is
 * remembered here. What does persist is the controller state and the machine facts, held in
 * function-local maps behind one mutex. A full reading takes that mutex just for the part that
 * uses them, then summarizes temperatures and gathers the remaining values without it.
 */
#include "VantorCore/Readings/Sensors.hpp"

#include "VantorCore/Readings/SMC.hpp"
#include "VantorCore/Readings/UPSShutdownCache.hpp"
#include "VantorCore/Readings/SensorsMachine.hpp"
#include "VantorCore/Readings/SensorsTemperatures.hpp"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>

namespace Sensors {

namespace {

// The controller of one sysfs root: opened on first use (never retried when that fails)
// and its temperature keys, listed once at the first reading that has a controller.
struct ControllerState {
    // Tells "not tried yet" from "tried and failed", as `smc` is null in both cases.
    bool opened = false;
    std::unique_ptr<SMC> smc;
    // An empty list still counts as listed, so a controller without such keys is not scanned
    // again.
    std::optional<std::vector<std::string>> temperatureKeys;
};

// A function-local static is initialized on first use, even with several threads arriving
// together. The mutex is not recursive: a function that takes it must not call another that does,
// such as fans() or systemWatts().
std::mutex& lock() {
    static std::mutex m;
    return m;
}

// Caller holds lock().
ControllerState& controller(const std::filesystem::path& sysRoot) {
    static std::map<std::filesystem::path, ControllerState> states;
    // Creates an unopened entry for a root seen for the first time. References into a std::map
    // survive later insertions, so the returned one stays valid.
    ControllerState& state = states[sysRoot];
    if (!state.opened) {
        state.smc = SMC::open(sysRoot);
        state.opened = true;
    }
    return state;
}

std::vector<std::string> listTemperatureKeys(const SMC& smc) {
    std::vector<std::string> keys;
    for (const std::string& key : smc.allKeys()) {
        // rfind with position 0 can match only at the start, which makes it a prefix test.
        if (key.rfind("Tp", 0) != 0 && key.rfind("Tg", 0) != 0) continue;
        // The type is known only after a read. A key that fails here is left out of the cached
        // list and so out of later readings too.
        auto value = smc.read(key);
        if (value && value->type == "flt ") keys.push_back(key);
    }
    return keys;
}

// The machine's model and CPU name as read from one pair of roots. Neither changes while
// the machine runs, so each pair is read once per process.
struct MachineFacts {
    std::string model;
    std::string chip;
};

// Caller holds lock().
const MachineFacts& machineFacts(const std::filesystem::path& sysRoot, const std::filesystem::path& procRoot) {
    static std::map<std::pair<std::filesystem::path, std::filesystem::path>, MachineFacts> facts;
    // try_emplace adds an empty record only when the pair is new, so `added` marks the one time
    // the files must be read.
    auto [it, added] = facts.try_emplace({sysRoot, procRoot});
    if (added) it->second = MachineFacts{model(sysRoot), chip(procRoot)};
    return it->second;
}

std::optional<double> plausibleWatts(std::optional<double> watts) {
    if (watts && *watts > 0 && *watts < 1000) return watts;
    return std::nullopt;
}

}  // namespace

std::vector<FanInfo> fans(const std::filesystem::path& sysRoot) {
    std::lock_guard<std::mutex> guard(lock());
    ControllerState& state = controller(sysRoot);
    return state.smc ? FanInfo::read(*state.smc) : std::vector<FanInfo>{};
}

std::optional<double> systemWatts(const std::filesystem::path& sysRoot) {
    std::lock_guard<std::mutex> guard(lock());
    ControllerState& state = controller(sysRoot);
    return state.smc ? plausibleWatts(state.smc->number("PSTR")) : std::nullopt;
}

SensorReport read(const std::optional<SensorCounters>& since, const SensorCounters& now, const Sources& sources) {
    SensorReport report;
    std::optional<double> elapsed;
    // The floor prevents division by zero or by a negative time when both sets carry the same or
    // reversed times.
    if (since) elapsed = std::max(now.time - since->time, 0.001);
    std::optional<Network::ByteCounters> before;
    if (since) before = since->interfaces;

    auto [in, out] = Network::totals(before, now.interfaces, elapsed, sources.network());
    report.networkInBytesPerSec = in;
    report.networkOutBytesPerSec = out;

    report.temperatures = averaged(sensorReadings(sources.sysRoot));

    std::vector<double> cpuValues, gpuValues;
    std::optional<double> pstr;
    {
        // The guard ends with this block, so the UPS query further down does not hold up other
        // threads that need the controller.
        std::lock_guard<std::mutex> guard(lock());
        const MachineFacts& facts = machineFacts(sources.sysRoot, sources.procRoot);
        report.model = facts.model;
        report.chip = facts.chip;
        ControllerState& state = controller(sources.sysRoot);
        if (state.smc) {
            report.fans = FanInfo::read(*state.smc);
            pstr = state.smc->number("PSTR");
            if (!state.temperatureKeys) state.temperatureKeys = listTemperatureKeys(*state.smc);
            for (const std::string& key : *state.temperatureKeys) {
                auto v = state.smc->number(key);
                // The bounds are exclusive, so 5 and 130 are dropped. What remains goes to the CPU
                // list for "Tp" keys and otherwise to the GPU list, since the cached keys have one
                // of two prefixes.
                if (!v || !(*v > 5 && *v < 130)) continue;
                (key.rfind("Tp", 0) == 0 ? cpuValues : gpuValues).push_back(*v);
            }
        }
    }

    TemperatureSummary summary = summarize(report.temperatures, cpuValues, gpuValues);
    report.osVersion = osVersion(sources.etcRoot, sources.procRoot);
    report.uptimeSeconds = uptimeSeconds();
    report.cpuCelsius = summary.cpuCelsius;
    report.cpuMaxCelsius = summary.cpuMaxCelsius;
    report.gpuCelsius = summary.gpuCelsius;
    report.socMaxCelsius = summary.socMaxCelsius;
    // Without a controller `pstr` is still empty and passes through as absent.
    report.systemWatts = plausibleWatts(pstr);
    report.hasFans = !report.fans.empty();

    report.gpuPercent = gpuPercent(sources.sysRoot);
    report.battery = battery(sources.sysRoot);
    if (auto power = PowerReading::current({sources.sysRoot, sources.ups}, UPSShutdownCache::process());
        power && power->kind == PowerReading::Kind::ups)
        report.ups = power;

    report.connections = Network::connections(before, now.interfaces, elapsed, sources.network());

    if (since && elapsed) {
        // The counters are unsigned, so subtracting after a reset would wrap to a huge number.
        // From 5000 down to 100 the rate stays 0; from 1000 to 5000 over 2 s it is 2000. Reads and
        // writes are tested separately, so one reset does not blank the other.
        if (now.diskRead >= since->diskRead) {
            report.diskReadBytesPerSec = static_cast<double>(now.diskRead - since->diskRead) / *elapsed;
        }
        if (now.diskWrite >= since->diskWrite) {
            report.diskWriteBytesPerSec = static_cast<double>(now.diskWrite - since->diskWrite) / *elapsed;
        }
    }
    return report;
}

}  // namespace Sensors
