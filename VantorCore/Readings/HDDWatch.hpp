#pragma once
// Which external disks may be read in a disk check, and what lasts from one check to the
// next: when each drive was last tried, its last activity counter and its last stored
// reading, from which the next reading's baselines come. A drive is read only when it has
// moved data since the previous check, at most once an hour. A plain value, held and
// changed by one owner on its own queue.

#include "VantorCore/Readings/HDDHealth.hpp"

#include <map>
#include <set>
#include <string>
#include <vector>

struct HDDWatch {
    // The shortest time between two tries of one drive, in seconds.
    static constexpr double interval = 3600;

    std::map<std::string, Date> lastTry;                  // when each drive was last admitted
    std::map<std::string, std::uint64_t> lastActivity;    // its activity in the last check
    std::map<std::string, HDDHealth> readings;            // its last successful reading

    struct Result {
        std::vector<HDDHealth> readings;   // the stored readings of the present drives, in unit order
        std::vector<std::string> waiting;  // names of present drives without a reading
    };

    // Never tried, or tried at least `interval` seconds before `now`.
    bool due(const HDDHealth::Unit& unit, Date now) const;
    // The drive has an activity value that differs from the one seen in the last check.
    bool busy(const HDDHealth::Unit& unit) const;
    // Forgets drives that are gone, records tries and activity, stores the new readings
    // with their baselines from the stored ones; gives what the extras show.
    Result update(const std::vector<HDDHealth::Unit>& units, const std::vector<HDDHealth>& newReadings,
                  const std::set<std::string>& tried, Date now);
};
