/*
 * Holds each key twice, in a set for lookup and in a queue by age; both change together, and `now`
 * must not run backwards.
 */
#include "TermCore/Gateway/RecentEphemerals.hpp"

namespace Term {

RecentEphemerals::RecentEphemerals(std::chrono::milliseconds window, std::size_t capacity)
    : window_(window), capacity_(capacity == 0 ? 1 : capacity) {}

void RecentEphemerals::forgetBefore(Clock::time_point now) {
    while (!order_.empty() && (now - order_.front().first >= window_ || order_.size() > capacity_)) {
        keys_.erase(order_.front().second);
        order_.pop_front();
    }
}

bool RecentEphemerals::seenBefore(const std::string& key, Clock::time_point now) {
    forgetBefore(now);
    // A repeat does not renew the key's time.
    if (keys_.count(key)) return true;
    keys_.insert(key);
    order_.emplace_back(now, key);
    // Adding may exceed the capacity by one, which costs the oldest key.
    forgetBefore(now);
    return false;
}

}  // namespace Term
