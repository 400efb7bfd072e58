#pragma once
// The one owner of the slow readings: gathers drive health, device batteries, the external
// disks' SMART health and latency, each at its own pace, into one shared MonitorExtras that
// every sampling tick copies into its snapshot.

#include "Platform/Clock.hpp"
#include "VantorCore/Readings/HDDWatch.hpp"
#include "VantorCore/Readings/MonitorExtras.hpp"

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

class ExtrasWatcher {
public:
    // The readings a gathering calls; tests put their own in place.
    struct Readers {
        std::function<std::vector<DriveHealth>()> drives;
        std::function<std::vector<DeviceBattery>()> devices;
        std::function<std::optional<double>(double timeout)> probe;
        std::function<std::optional<PublicAddress>()> publicAddress;
        // The external disks; without a scan no disk check runs.
        struct Disks {
            std::function<HDDHealth::Scan(Date now, const std::function<bool(const HDDHealth::Unit&)>& shouldRead)> scan;
            std::function<std::optional<bool>()> backupRunning;
            std::function<std::vector<std::string>(const std::set<std::string>& except)> withoutSMART;
        };
        Disks disks{};
    };
    // The machine's own: DriveHealth::read, DeviceBattery::read, Latency::probe,
    // PublicAddress::fetch, and the USB disks with TimeMachineStatus::running.
    static Readers systemReaders();

    // What the tick tells a gathering.
    struct Conditions {
        bool watching = false;        // a window shows the overview
        bool offlineRule = false;     // the "offline" alert rule is on
        bool fullTunnelVPN = false;   // a VPN carries all traffic: latency would measure the tunnel
    };

    static constexpr double drivesEvery = 600;
    static constexpr double devicesWatching = 30;
    static constexpr double devicesIdle = 300;
    static constexpr double probeWatching = 2.5;
    static constexpr double probeOffline = 30;
    static constexpr double probeTimeout = 2;
    static constexpr double latencyStale = 120;
    static constexpr double disksEvery = 60;

    explicit ExtrasWatcher(Readers readers = systemReaders());
    ExtrasWatcher(const ExtrasWatcher&) = delete;
    ExtrasWatcher& operator=(const ExtrasWatcher&) = delete;

    // One gathering on the calling thread (the extras queue): each reading that is due
    // at `uptime` (seconds on the monotonic clock) runs outside the lock and is stored
    // under it; `now` dates the latency results. Returns false without doing anything
    // when another gathering is still under way.
    bool gather(const Conditions& conditions, double uptime, Date now);

    // A copy of the current extras, taken under the lock.
    MonitorExtras extras() const;

    // Asks for the public address; an answer replaces the stored one, no answer keeps it.
    void lookUpPublicAddress();
    void storePublicAddress(const std::optional<PublicAddress>& address);

private:
    // Drives and devices wait for more than their interval; the latency probe runs as
    // soon as its interval has passed, so 2.5 s while watching fits every 3-second tick.
    static bool due(const std::optional<double>& last, double every, double uptime);
    static bool dueAtLeast(const std::optional<double>& last, double every, double uptime);
    // One disk check dated `now`: scan with the watch's gate, then store what it gives.
    void checkDisks(Date now);

    Readers readers_;
    mutable std::mutex lock_;
    MonitorExtras extras_;
    std::atomic<bool> gathering_{false};
    // Times of the last readings; touched only by the gathering that holds gathering_.
    std::optional<double> lastDrives_, lastDevices_, lastProbe_, lastHDDScan_;
    HDDWatch hddWatch_;
};
