#pragma once
// The free-space history of the volumes (disk-history/free.json in the data directory):
// how much free space a volume gained or lost since about a given number of days ago.

#include "Platform/Clock.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

namespace DiskHistory {

// One reading of a volume's free space.
struct FreePoint {
    Date date;
    std::string path;        // mount path of the volume
    std::int64_t free = 0;   // free bytes then

    friend bool operator==(const FreePoint&, const FreePoint&) = default;
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("date", self.date)("path", self.path)("free", self.free);
    }
};

struct FreeChange {
    std::int64_t bytes = 0;  // current free minus the free bytes then: negative when space was lost
    Date since;              // the reading compared with

    friend bool operator==(const FreeChange&, const FreeChange&) = default;
};

// The file of the free-space points in a data directory.
std::filesystem::path freeFile(const std::filesystem::path& storeDirectory);

// Compares `current` free bytes of the volume at `path` with the reading of that volume
// closest to `days` days before `now`, among its readings more than an hour old (of
// equally close ones the earliest in the file). Nothing when the file is missing or
// unreadable or no reading qualifies. Reads the data directory of this process.
std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now);
std::optional<FreeChange> freeChange(const std::string& path, double days, std::int64_t current, Date now,
                                     const std::filesystem::path& storeDirectory);

}  // namespace DiskHistory
