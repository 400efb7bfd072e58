#pragma once
// The last bytes a command wrote, in a ring of fixed size: older bytes fall off the front and
// are counted, so offsets keep counting every byte ever written.

#include <cstdint>
#include <string>
#include <string_view>

namespace Term {

class OutputRing {
public:
    explicit OutputRing(std::size_t capacity) : bytes_(capacity, '\0') {}

    void append(std::string_view more);
    // Bytes ever written; those kept are [dropped(), total()).
    std::uint64_t total() const { return dropped_ + size_; }
    std::uint64_t dropped() const { return dropped_; }
    // The kept bytes from offset `from` (at least dropped(), at most total()), `count` at most.
    std::string read(std::uint64_t from, std::size_t count) const;

private:
    std::string bytes_;
    std::size_t head_ = 0;  // where the oldest kept byte is
    std::size_t size_ = 0;
    std::uint64_t dropped_ = 0;
};

}  // namespace Term
