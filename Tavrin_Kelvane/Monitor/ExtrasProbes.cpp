/*
 * Runs the slow readings away from the caller on two serial queues, one for the regular gathering
 * and one for the public address, so a slow address lookup does not hold up a gathering. Both
 * store their results in the shared watcher.
 */
#include "Tavrin_Kelvane/Monitor/ExtrasProbes.hpp"

#include "Platform/Clock.hpp"
#include "VantorCore/NetTrail/VPNDetect.hpp"

ExtrasProbes::ExtrasProbes(Options options)
    : options_(std::move(options)), watcher_(options_.readers),
      addressQueue_(std::make_unique<SerialQueue>("vantor.address")),
      queue_(std::make_unique<SerialQueue>("vantor.extras")) {
    if (!options_.fullTunnel) options_.fullTunnel = [] { return VPNDetect::fullTunnel(); };
    if (!options_.uptime) options_.uptime = [] { return Clock::monotonicSeconds(); };
    if (!options_.now) options_.now = [] { return Clock::now(); };
}

ExtrasProbes::~ExtrasProbes() {
    // The queues go first, while the watcher, lock and options their jobs use still exist.
    queue_.reset();
    addressQueue_.reset();
}

bool ExtrasProbes::kick(bool fast, bool latency) {
    {
        std::lock_guard guard(lock_);
        // One gathering at a time: a kick during a running one is dropped, not queued.
        if (busy_) return false;
        busy_ = true;
    }
    const bool queued = queue_->async([this, fast, latency] {
        ExtrasWatcher::Conditions conditions;
        conditions.watching = fast;
        conditions.offlineRule = latency;
        // The tunnel is asked only when a latency probe could run at all.
        conditions.fullTunnelVPN = (fast || latency) && options_.fullTunnel();
        watcher_.gather(conditions, options_.uptime(), options_.now());
        std::lock_guard guard(lock_);
        busy_ = false;
    });
    if (!queued) {
        std::lock_guard guard(lock_);
        // No job will clear the flag now; left set, it would block every later kick.
        busy_ = false;
    }
    return queued;
}

void ExtrasProbes::fetchPublicAddress(std::function<void(bool found)> done) {
    addressQueue_->async([this, done = std::move(done)] {
        bool found = false;
        if (options_.readers.publicAddress) {
            std::optional<PublicAddress> address = options_.readers.publicAddress();
            found = address.has_value();
            // An empty result is stored too; without a reader nothing is stored. `done` runs on
            // the address queue.
            watcher_.storePublicAddress(address);
        }
        if (done) done(found);
    });
}
