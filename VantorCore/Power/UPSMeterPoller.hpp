#pragma once
// Keeps the last UPS power reading for one owner without ever making it wait: reads run
// on a queue of the poller's own, started only from the owner's requests, at most every
// 10 seconds, less often after failures, and only once the UPS has been present for 10
// seconds. A read that takes more than 3 seconds counts as failed.
//
// States: idle (no UPS), settling (present under 10 s), polling (a read every 10 s while
// reads succeed), backing off (after 3, 4 and 5 failed reads in a row the gap grows to
// 30, 120 and 600 seconds; one good read returns it to 10). When the UPS goes away the
// poller forgets its value and failures at once and ignores a read still in flight.

#include "Platform/WorkQueue.hpp"
#include "VantorCore/Power/UPSMeter.hpp"

#include <cstdint>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>

namespace UPSMeter {

class Poller {
public:
    using ReadFunction = std::function<std::optional<Reading>()>;

    static constexpr double settle = 10;
    static constexpr double slowestRead = 3;
    static constexpr double hangingAfter = 30;

    // `read` reads the UPS once (by default UPSMeter::read() from upsd on this machine);
    // `uptime` gives seconds of system uptime (by default the monotonic clock), noted
    // before and after each read.
    explicit Poller(ReadFunction read = {}, std::function<double()> uptime = {});
    // Waits for a read in flight to end.
    ~Poller();
    Poller(const Poller&) = delete;
    Poller& operator=(const Poller&) = delete;

    // The value of the last accepted read, answered at once; may start one read in the
    // background. `upsPresent` says whether a UPS is present now, `uptime` is the
    // caller's system uptime in seconds.
    std::optional<Reading> latest(bool upsPresent, double uptime);

    // Replaces the reading function for reads started from now on. It must not throw.
    void setRead(ReadFunction read);

    // Waits until every read started so far has ended.
    void waitForReads();

    // The gap between read starts after `failures` failed reads in a row.
    static double retryGap(int failures);

private:
    void runRead(std::uint64_t generation, const ReadFunction& read);

    std::mutex lock_;
    std::optional<Reading> value_;
    double asked_ = -std::numeric_limits<double>::infinity();
    std::optional<double> seenSince_;
    int failures_ = 0;
    bool busy_ = false;
    std::uint64_t generation_ = 0;
    ReadFunction read_;
    const std::function<double()> uptime_;
    // Last, so it ends (finishing a read in flight) before the fields it writes go.
    SerialQueue queue_;
};

}  // namespace UPSMeter
