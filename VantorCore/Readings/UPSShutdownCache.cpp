/*
 * Keeps one query's result until its lifetime has passed, holding the mutex across both the age
 * check and the query.
 */
#include "VantorCore/Readings/UPSShutdownCache.hpp"

#include "Platform/Clock.hpp"

UPSShutdownCache::UPSShutdownCache(Query query, std::function<double()> uptime)
    : query_(std::move(query)), uptime_(std::move(uptime)) {}

std::optional<UPSShutdown> UPSShutdownCache::get() {
    std::lock_guard hold(lock_);
    double now = uptime_();
    // filled_ marks a cached result because value_ may rightly be empty. At an age of 299 it is
    // reused, at 300 replaced.
    if (filled_ && now - filledAt_ < lifetime) return value_;
    value_ = query_();
    filled_ = true;
    filledAt_ = now;
    return value_;
}

UPSShutdownCache& UPSShutdownCache::process() {
    static UPSShutdownCache cache([] { return UPSShutdown::query(); }, [] { return Clock::monotonicSeconds(); });
    return cache;
}
