#pragma once
// The memory between drive verdicts and reports: per drive, the level and counters
// already reported, the highest wear step, when the owner was last told and since when
// the drive has looked better. Two consumers keep one file each in the data directory.

#include "Platform/Clock.hpp"
#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/Json/JsonCoding.hpp"

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

void jsonEncode(Json::Writer& w, const DiskLevel& level);
// Throws JsonError on any text but the three raw values.
void jsonDecode(const Json::Value& v, DiskLevel& level);

// What a drive's fresh verdict has to tell.
struct DiskHealthEvent {
    struct Change {
        DiskVerdict::Counter counter = DiskVerdict::Counter::reallocated;
        std::uint64_t from = 0;  // the value last accepted
        std::uint64_t to = 0;
        bool operator==(const Change&) const = default;
    };
    DiskVerdict disk;
    std::vector<Change> grown;               // in counter order
    std::optional<std::int64_t> wearCrossed;  // the wear step newly reached
    bool operator==(const DiskHealthEvent&) const = default;
};

struct DiskHealthState {
    struct Disk {
        DiskLevel level = DiskLevel::ok;  // always a verdict's steady level
        std::map<std::string, std::uint64_t> counts;
        std::int64_t wearStep = 0;  // never decreases
        std::optional<Date> told;
        std::optional<Date> betterSince;

        bool operator==(const Disk&) const = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("level", self.level)("counts", self.counts)("wearStep", self.wearStep)("told", self.told)(
                "betterSince", self.betterSince);
        }
    };

    // Counter growth of one drive is told again at most this often.
    static constexpr double countersEvery = 21'600;
    // Better readings must last this long before the saved level and counts come down.
    static constexpr double betterAfter = 604'800;
    static constexpr std::string_view file = "disk-health.json";
    static constexpr std::string_view appFile = "disk-health-mac.json";

    std::map<std::string, Disk> disks;  // by verdict id

    bool operator==(const DiskHealthState&) const = default;

    // The state in the named file of the data directory; empty when missing or damaged.
    static DiskHealthState load(std::string_view name);
    static DiskHealthState load(const std::filesystem::path& file);
    // Writes the state to the named file of the data directory; failures are ignored.
    void save(std::string_view name) const;
    void save(const std::filesystem::path& file) const;

    // Takes the fresh verdicts into the memory and answers what is worth telling, in
    // verdict order, at most one event a verdict.
    std::vector<DiskHealthEvent> update(const std::vector<DiskVerdict>& verdicts, Date now);

    template <class Io, class Self> static void fields(Io& io, Self& self) { io("disks", self.disks); }
};
