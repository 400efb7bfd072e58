#pragma once
// The kept tail of one output stream of a guest job: positions count from 0 at the launch,
// and a reattaching machine asks for everything from a position on.

#include <cstdint>
#include <string>
#include <string_view>

class OutputRing {
public:
    // Past this many kept bytes the ring is cut to its last `keptBytes`.
    static constexpr std::size_t cutAbove = 5242880;
    static constexpr std::size_t keptBytes = 4194304;

    void append(std::string_view bytes);

    struct Since {
        std::int64_t skipped = 0;  // asked-for bytes no longer kept
        std::string bytes;
    };
    // The kept bytes from `offset` on (a negative offset counts from 0).
    Since since(std::int64_t offset) const;

    std::int64_t total() const { return total_; }

private:
    std::string data_;
    std::int64_t total_ = 0;
};
