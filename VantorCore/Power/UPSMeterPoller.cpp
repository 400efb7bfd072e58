/*
 * Runs slow UPS reads on a serial queue, outside the lock, so that latest can answer at once from
 * the stored value. latest decides whether a read is due and queues it, runRead stores its result,
 * and busy_ keeps a second read from being queued meanwhile.
 */
#include "VantorCore/Power/UPSMeterPoller.hpp"

#include "Platform/Clock.hpp"

namespace UPSMeter {

Poller::Poller(ReadFunction read, std::function<double()> uptime)
    : read_(read ? std::move(read) : ReadFunction([] { return UPSMeter::read(); })),
      uptime_(uptime ? std::move(uptime) : std::function<double()>(Clock::monotonicSeconds)),
      queue_("vantor.ups.meter") {}

Poller::~Poller() = default;

double Poller::retryGap(int failures) {
    if (failures < 3) return 10;
    if (failures == 3) return 30;
    if (failures == 4) return 120;
    return 600;
}

std::optional<Reading> Poller::latest(bool upsPresent, double uptime) {
    std::lock_guard hold(lock_);
    if (!upsPresent) {
        // A read still in flight carries the old number, so runRead drops its result.
        if (seenSince_) ++generation_;
        seenSince_.reset();
        value_.reset();
        failures_ = 0;
        return std::nullopt;
    }
    if (!seenSince_) seenSince_ = uptime;
    // An uptime below the last request's, as with a clock that starts over, also counts as due.
    bool due = asked_ > uptime || uptime - asked_ >= retryGap(failures_);
    if (!busy_ && uptime - *seenSince_ >= settle && due) {
        busy_ = true;
        asked_ = uptime;
        std::uint64_t generation = generation_;
        ReadFunction read = read_;
        queue_.async([this, generation, read = std::move(read)] { runRead(generation, read); });
    }
    // A hanging read leaves no old value standing.
    if (busy_ && uptime - asked_ > hangingAfter) value_.reset();
    return value_;
}

void Poller::runRead(std::uint64_t generation, const ReadFunction& read) {
    double started = uptime_();
    std::optional<Reading> result = read();
    double ended = uptime_();
    std::lock_guard hold(lock_);
    if (generation == generation_) {
        if (ended - started > slowestRead) result.reset();
        value_ = result;
        failures_ = result ? 0 : failures_ + 1;
    }
    // Cleared for a dropped result too, or no further read would start.
    busy_ = false;
}

void Poller::setRead(ReadFunction read) {
    std::lock_guard hold(lock_);
    read_ = std::move(read);
}

void Poller::waitForReads() {
    queue_.sync([] {});
}

}  // namespace UPSMeter
