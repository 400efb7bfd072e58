/*
 * Runs the slow readers at their own intervals and collects their results in extras_, which other
 * threads can copy through extras(). gather lets one caller in at a time, so the last-run times
 * and hddWatch_ are used without lock_. That lock guards extras_ and is taken only after a reader
 * has returned, so a slow reader does not hold up a copy. The public address is fetched outside
 * this cycle.
 */
#include "VantorCore/Readings/ExtrasWatcher.hpp"

#include "VantorCore/Readings/ExternalDisks.hpp"
#include "VantorCore/Readings/TimeMachineStatus.hpp"

#include <chrono>
#include <memory>

ExtrasWatcher::Readers ExtrasWatcher::systemReaders() {
    // Both disk lambdas share one object because withoutSMART lists what scan has remembered; the
    // shared pointer keeps it alive as long as a copy of either lambda exists.
    auto disks = std::make_shared<ExternalDisks>();
    return Readers{
        [] { return DriveHealth::read(); },
        [] { return DeviceBattery::read(); },
        [](double timeout) { return Latency::probe(timeout); },
        [] { return PublicAddress::fetch(); },
        Readers::Disks{
            [disks](Date now, const ExternalDisks::ShouldRead& shouldRead) { return disks->scan(now, shouldRead); },
            [] { return TimeMachineStatus::running(); },
            [disks](const std::set<std::string>& except) { return disks->withoutSMART(except); },
        },
    };
}

ExtrasWatcher::ExtrasWatcher(Readers readers) : readers_(std::move(readers)) {}

// A reading that has never run is due at once. With last 100 and every 600, uptime 700 is not yet
// due here, but it is in dueAtLeast.
bool ExtrasWatcher::due(const std::optional<double>& last, double every, double uptime) {
    return !last || uptime - *last > every;
}

bool ExtrasWatcher::dueAtLeast(const std::optional<double>& last, double every, double uptime) {
    return !last || uptime - *last >= every;
}

bool ExtrasWatcher::gather(const Conditions& conditions, double uptime, Date now) {
    bool expected = false;
    if (!gathering_.compare_exchange_strong(expected, true)) return false;
    // Clears the flag on every way out, including an exception from a reader; otherwise later
    // gatherings would all be refused.
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{gathering_};

    if (readers_.drives && due(lastDrives_, drivesEvery, uptime)) {
        // Set before the reader runs, so a reader that throws is not tried again until the
        // interval has passed.
        lastDrives_ = uptime;
        auto drives = readers_.drives();
        std::lock_guard guard(lock_);
        extras_.drives = std::move(drives);
    }
    // Chosen afresh on each call: with the last reading at 100 and uptime 140, devices are due
    // while watching but not when idle.
    double devicesEvery = conditions.watching ? devicesWatching : devicesIdle;
    if (readers_.devices && due(lastDevices_, devicesEvery, uptime)) {
        lastDevices_ = uptime;
        auto devices = readers_.devices();
        std::lock_guard guard(lock_);
        extras_.devices = std::move(devices);
    }
    if (readers_.disks.scan && dueAtLeast(lastHDDScan_, disksEvery, uptime)) {
        lastHDDScan_ = uptime;
        checkDisks(now);
    }

    // Stays absent when nobody watches and the offline rule is off, and then no probe runs.
    std::optional<double> probeEvery;
    if (conditions.watching) probeEvery = probeWatching;
    else if (conditions.offlineRule) probeEvery = probeOffline;
    bool probed = false;
    if (readers_.probe && probeEvery && !conditions.fullTunnelVPN && dueAtLeast(lastProbe_, *probeEvery, uptime)) {
        lastProbe_ = uptime;
        auto ms = readers_.probe(probeTimeout);
        probed = true;
        std::lock_guard guard(lock_);
        if (!extras_.latency) extras_.latency = Latency{std::nullopt, {}, 0, 0, now};
        extras_.latency->add(ms, now);
    }
    if (!probed) {
        std::lock_guard guard(lock_);
        // Without a new probe, a latency dated more than 120 seconds before now is dropped instead
        // of being shown as current.
        if (extras_.latency && now - extras_.latency->date > std::chrono::duration<double>(latencyStale))
            extras_.latency.reset();
    }
    return true;
}

void ExtrasWatcher::checkDisks(Date now) {
    std::set<std::string> tried;
    bool backupAsked = false;
    std::optional<bool> backupRunning;
    // Read a drive only when it is due, has moved data since the last check and no backup
    // runs; the backup state is asked once per check, when first needed.
    auto shouldRead = [&](const HDDHealth::Unit& unit) {
        // Tested before the backup question, so a check in which no disk is due and busy never
        // asks it.
        if (!hddWatch_.due(unit, now) || !hddWatch_.busy(unit)) return false;
        if (!backupAsked) {
            backupAsked = true;
            backupRunning = readers_.disks.backupRunning ? readers_.disks.backupRunning() : std::optional<bool>(false);
        }
        // An absent answer does not equal false either, so an unknown backup state also keeps the
        // disk from being read.
        if (backupRunning != false) return false;
        // Records the attempt even if no reading comes of it; update receives both.
        tried.insert(unit.id);
        return true;
    };
    HDDHealth::Scan scan = readers_.disks.scan(now, shouldRead);
    // The disks could not be listed: the stored results stay as they are, and hddWatch_ is not
    // updated.
    if (!scan.units) return;
    HDDWatch::Result shown = hddWatch_.update(*scan.units, scan.readings, tried, now);
    std::set<std::string> names;
    // Names shown as units are excepted below, so a name is not listed both as watched and as
    // without SMART.
    for (const HDDHealth::Unit& unit : *scan.units) names.insert(unit.name);
    std::vector<std::string> noSMART;
    if (readers_.disks.withoutSMART) noSMART = readers_.disks.withoutSMART(names);
    std::lock_guard guard(lock_);
    extras_.hdds = std::move(shown.readings);
    extras_.hddsWaiting = std::move(shown.waiting);
    extras_.noSMART = std::move(noSMART);
}

MonitorExtras ExtrasWatcher::extras() const {
    std::lock_guard guard(lock_);
    return extras_;
}

void ExtrasWatcher::lookUpPublicAddress() {
    if (readers_.publicAddress) storePublicAddress(readers_.publicAddress());
}

void ExtrasWatcher::storePublicAddress(const std::optional<PublicAddress>& address) {
    if (!address) return;
    std::lock_guard guard(lock_);
    extras_.publicAddress = *address;
}
