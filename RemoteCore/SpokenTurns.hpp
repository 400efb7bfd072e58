#pragma once
// The connections whose first message waits at a listener, to be handed over by source
// address in turn: each next one comes from the source after the one before, so a source
// with many waiting never keeps another's one waiting behind them all. A plain value: it
// owns no descriptor, whoever fills it closes what it takes out.

#include <chrono>
#include <cstddef>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace Remote {

class SpokenTurns {
public:
    using Clock = std::chrono::steady_clock;

    struct Spoken {
        int fd = -1;
        Clock::time_point accepted;
        std::string from;  // the peer's address as raw bytes; one source per text
    };

    void push(Spoken spoken);
    // The next in turn: the oldest of the source whose turn it is. Nothing when none waits.
    std::optional<Spoken> next();
    // The oldest of those from `from`; nothing when none of them waits.
    std::optional<Spoken> takeOldest(const std::string& from);
    // Every one accepted before `before`, taken out.
    std::vector<Spoken> takeAcceptedBefore(Clock::time_point before);

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }

private:
    void forgetIfEmpty(std::map<std::string, std::deque<Spoken>>::iterator source);

    std::map<std::string, std::deque<Spoken>> bySource_;  // each oldest first
    std::deque<std::string> turns_;  // the sources with some waiting, next first
    std::size_t size_ = 0;
};

}  // namespace Remote
