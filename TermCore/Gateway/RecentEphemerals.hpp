#pragma once
// The ephemeral keys of the first handshake messages the gateway took lately. An honest
// device makes a fresh ephemeral key for every handshake, so one seen again is a copy of a
// message that already went by. Bounded: past `capacity` keys, the oldest are forgotten.

#include <chrono>
#include <cstddef>
#include <deque>
#include <string>
#include <unordered_set>
#include <utility>

namespace Term {

class RecentEphemerals {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::minutes defaultWindow{10};
    static constexpr std::size_t defaultCapacity = 8192;

    explicit RecentEphemerals(std::chrono::milliseconds window = defaultWindow, std::size_t capacity = defaultCapacity);

    // True when `key` was seen within the window; else it is remembered from `now` on.
    bool seenBefore(const std::string& key, Clock::time_point now);
    std::size_t size() const { return keys_.size(); }

private:
    void forgetBefore(Clock::time_point now);

    std::chrono::milliseconds window_;
    std::size_t capacity_;
    std::deque<std::pair<Clock::time_point, std::string>> order_;  // oldest first
    std::unordered_set<std::string> keys_;
};

}  // namespace Term
