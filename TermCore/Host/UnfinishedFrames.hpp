#pragma once
// The memory the client connections of one host hold for frames still coming in, all
// together, against one ceiling. Each connection moves its own share as its frames grow
// and end; a share that would take the total past the ceiling is refused, and the
// connection that asked closes.

#include <atomic>
#include <cstddef>

namespace Term {

class UnfinishedFrames {
public:
    explicit UnfinishedFrames(std::size_t ceiling) : ceiling_(ceiling) {}
    UnfinishedFrames(const UnfinishedFrames&) = delete;
    UnfinishedFrames& operator=(const UnfinishedFrames&) = delete;

    // Moves one connection's share from `before` to `after` bytes. Refused (false, the
    // total unchanged) when the total would then pass the ceiling; a share that shrinks is
    // never refused. Any thread.
    bool change(std::size_t before, std::size_t after);
    std::size_t held() const { return held_.load(); }
    std::size_t ceiling() const { return ceiling_; }

private:
    const std::size_t ceiling_;
    std::atomic<std::size_t> held_{0};
};

}  // namespace Term
