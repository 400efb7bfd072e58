#pragma once
// The slow readings at work beside the sampling loop: every tick kicks the extras watcher,
// which starts at most one probe on its own queue "vantor.extras"; a kick while a probe is
// queued or running is dropped, never queued behind it. The public address is looked up
// only on request, on a queue of its own, so it neither waits for a probe nor holds one up.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/Readings/ExtrasWatcher.hpp"

#include <functional>
#include <memory>
#include <mutex>

class ExtrasProbes {
public:
    struct Options {
        ExtrasWatcher::Readers readers = ExtrasWatcher::systemReaders();
        // Whether a VPN carries all traffic (latency would then measure the tunnel); by
        // default whether the default route's link is a tunnel.
        std::function<bool()> fullTunnel;
        // Seconds on the monotonic clock, and the date that stamps latency readings.
        std::function<double()> uptime;
        std::function<Date()> now;
    };

    explicit ExtrasProbes(Options options);
    // Work already queued runs before the queues end.
    ~ExtrasProbes();
    ExtrasProbes(const ExtrasProbes&) = delete;
    ExtrasProbes& operator=(const ExtrasProbes&) = delete;

    // `fast`: the main window is on screen; `latency`: the "offline" alert rule is on.
    // Returns whether a probe was started (false: one is still queued or running).
    bool kick(bool fast, bool latency);

    // A copy of the latest readings, taken under the watcher's lock.
    MonitorExtras extras() const { return watcher_.extras(); }

    // Looks the public address up in the background; `done` is told whether an address
    // came back, on the lookup's own thread.
    void fetchPublicAddress(std::function<void(bool found)> done);

private:
    Options options_;
    ExtrasWatcher watcher_;
    std::mutex lock_;
    bool busy_ = false;
    // Declared last, so each is drained and ended before the watcher goes.
    std::unique_ptr<SerialQueue> addressQueue_;
    std::unique_ptr<SerialQueue> queue_;
};
