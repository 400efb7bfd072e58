#pragma once
// The traffic of one metered link, counted per calendar month and per episode of use,
// from cumulative interface counters that may wrap at 32 bits.

#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <optional>
#include <string>

struct NetGuardUsage {
    // A difference larger than this between two readings is not traffic but a reset.
    static constexpr std::uint64_t largestStep = 1'999'999'999;

    std::string month;  // "2025-03"; empty in a new record
    std::uint64_t monthBytes = 0;
    std::uint64_t episodeBytes = 0;  // while in use, since the current episode began
    bool warned = false;             // kept with the month; reset when the month changes
    std::optional<std::uint64_t> last;  // the previous reading; never stored

    bool operator==(const NetGuardUsage&) const = default;

    // Counts the traffic since the previous reading (nothing for the first one, which
    // only sets the base): into the month, and into the episode when the link is in use.
    void add(std::uint64_t counter, bool inUse, const std::string& monthKey);
    // The next reading only sets a new base.
    void forgetCounter() { last.reset(); }
    void newEpisode() { episodeBytes = 0; }

    // The four stored keys, all required when read.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("month", self.month)("monthBytes", self.monthBytes)("episodeBytes", self.episodeBytes)("warned", self.warned);
    }
};
