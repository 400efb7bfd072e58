#include "VantorCore/Readings/ExtrasWatcher.hpp"

#include <chrono>

ExtrasWatcher::Readers ExtrasWatcher::systemReaders() {
    return Readers{
        [] { return DriveHealth::read(); },
        [] { return DeviceBattery::read(); },
        [](double timeout) { return Latency::probe(timeout); },
        [] { return PublicAddress::fetch(); },
    };
}

ExtrasWatcher::ExtrasWatcher(Readers readers) : readers_(std::move(readers)) {}

bool ExtrasWatcher::due(const std::optional<double>& last, double every, double uptime) {
    return !last || uptime - *last > every;
}

bool ExtrasWatcher::dueAtLeast(const std::optional<double>& last, double every, double uptime) {
    return !last || uptime - *last >= every;
}

bool ExtrasWatcher::gather(const Conditions& conditions, double uptime, Date now) {
    bool expected = false;
    if (!gathering_.compare_exchange_strong(expected, true)) return false;
    struct Release {
        std::atomic<bool>& flag;
        ~Release() { flag = false; }
    } release{gathering_};

    if (readers_.drives && due(lastDrives_, drivesEvery, uptime)) {
        lastDrives_ = uptime;
        auto drives = readers_.drives();
        std::lock_guard guard(lock_);
        extras_.drives = std::move(drives);
    }
    double devicesEvery = conditions.watching ? devicesWatching : devicesIdle;
    if (readers_.devices && due(lastDevices_, devicesEvery, uptime)) {
        lastDevices_ = uptime;
        auto devices = readers_.devices();
        std::lock_guard guard(lock_);
        extras_.devices = std::move(devices);
    }
    // External hard disks are not read on this machine yet: hdds, hddsWaiting and
    // noSMART stay absent.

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
        if (extras_.latency && now - extras_.latency->date > std::chrono::duration<double>(latencyStale))
            extras_.latency.reset();
    }
    return true;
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
