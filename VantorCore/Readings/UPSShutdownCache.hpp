#pragma once
// The UPS shutdown thresholds, kept for 300 seconds of uptime: asking upsd costs a
// connection, and the thresholds change only when its owner edits them. Callers that
// find the cache stale at the same time wait for one query instead of starting several.

#include "VantorCore/Readings/PowerReading.hpp"

#include <functional>
#include <mutex>
#include <optional>

class UPSShutdownCache {
public:
    using Query = std::function<std::optional<UPSShutdown>()>;

    static constexpr double lifetime = 300;

    // `query` asks for the thresholds; `uptime` gives seconds of system uptime.
    explicit UPSShutdownCache(Query query, std::function<double()> uptime);
    UPSShutdownCache(const UPSShutdownCache&) = delete;
    UPSShutdownCache& operator=(const UPSShutdownCache&) = delete;

    // The cached result (nothing counts as a result too), asked afresh on the first call
    // and whenever it was filled 300 or more seconds of uptime ago.
    std::optional<UPSShutdown> get();

    // The process's cache: upsd on this machine, the monotonic clock. Made on first use.
    static UPSShutdownCache& process();

private:
    Query query_;
    std::function<double()> uptime_;
    std::mutex lock_;
    bool filled_ = false;
    double filledAt_ = 0;
    std::optional<UPSShutdown> value_;
};
