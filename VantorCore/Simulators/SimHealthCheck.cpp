// The check: reuse a fresh record, else probe the service and the requested devices,
// one process at a time under sim-probe.lock.

#include "VantorCore/Simulators/SimHealth.hpp"

#include "Platform/FileLock.hpp"
#include "Platform/ProgramPath.hpp"
#include "VantorCore/Store/StoreDirectory.hpp"

namespace {

using Names = std::map<std::string, std::string>;

const std::vector<std::string> serviceProbe{"list", "-j", "devices", "booted"};

// The record was checked less than `reuse` seconds ago for the service and for every
// requested device.
bool fresh(const SimHealth& record, const Names& devices, Date now) {
    if (Clock::secondsBetween(record.checked, now) >= SimHealth::reuse) return false;
    for (const auto& [udid, name] : devices) {
        auto entry = record.devices.find(udid);
        if (entry == record.devices.end()) return false;
        if (Clock::secondsBetween(entry->second.checked, now) >= SimHealth::reuse) return false;
    }
    return true;
}

// Probes each requested device that is booted, unless its last probe still hangs.
void checkDevices(SimHealth& record, const Names& devices, const std::set<std::string>& booted, bool force,
                  const std::function<Date()>& now, const SimHealth::Probing& probing) {
    for (const auto& [udid, name] : devices) {
        if (!booted.contains(udid)) continue;
        auto entry = record.devices.find(udid);
        if (!force && entry != record.devices.end() &&
            SimHealth::probeAlive(entry->second.probePID, entry->second.probeStart, now(), probing.procRoot)) {
            record = record.after(udid, name, SimHealth::Outcome::noAnswer(), now());
            continue;
        }
        SimHealth::ProbeResult result = probing.probe({"getenv", udid, "HOME"}, probing.timeout);
        record = record.after(udid, name, result.outcome, now());
        SimHealth::Device& device = record.devices[udid];
        device.probePID = result.pid;
        device.probeStart.reset();
        if (result.pid) device.probeStart = SimHealth::startTime(*result.pid, probing.procRoot);
        // A hung device probe stands for the rest: no more probes in this check.
        if (result.pid) break;
    }
    std::erase_if(record.devices, [&](const auto& entry) { return !booted.contains(entry.first); });
}

}  // namespace

SimHealth::Probing SimHealth::defaultProbing() {
    Probing probing;
    probing.directory = VantorStore::directory();
    probing.probe = [xcrun = ProgramPath::find("xcrun")](const std::vector<std::string>& arguments, double seconds) {
        return SimHealth::probe(arguments, seconds, xcrun);
    };
    return probing;
}

SimHealth SimHealth::check(const Names& devices, bool force, const std::function<Date()>& now) {
    return check(devices, force, now, defaultProbing());
}

SimHealth SimHealth::check(const Names& devices, bool force, const std::function<Date()>& now,
                           const Probing& probing) {
    SimHealth read = load(probing.directory).value_or(SimHealth{});
    if (!force && fresh(read, devices, now())) return read;

    Files::createDirectories(probing.directory);
    std::optional<Files::FileLock> lock;
    try {
        if (force) {
            lock = Files::FileLock::acquire(probing.directory / "sim-probe.lock");
        } else {
            lock = Files::FileLock::tryAcquire(probing.directory / "sim-probe.lock");
        }
    } catch (const Files::FileError&) {
        // Without the lock nobody may probe; what was read is all there is.
        return read;
    }
    if (!lock) return read;  // another process is probing

    SimHealth record = load(probing.directory).value_or(SimHealth{});
    if (!force && probeAlive(record.probePID, record.probeStart, now(), probing.procRoot)) {
        // The last probe still hangs: count a miss rather than start another simctl.
        record = record.after(Outcome::noAnswer(), now());
        record.save(probing.directory);
        return record;
    }

    record.probePID.reset();
    record.probeStart.reset();
    ProbeResult service = probing.probe(serviceProbe, probing.timeout);
    record = record.after(service.outcome, now());
    if (service.pid) {
        record.probePID = service.pid;
        record.probeStart = startTime(*service.pid, probing.procRoot);
    }
    if (service.outcome.kind == Outcome::Kind::answered) {
        checkDevices(record, devices, bootedDevices(service.output), force, now, probing);
    }
    record.save(probing.directory);
    return record;
}
