/*
 * Keeps per-drive state between disk checks, keyed by unit id. The two queries compare a drive
 * with what the previous update stored, so they have to be asked before update overwrites those
 * values. Update first drops absent drives, then records tries and counters, merges new readings
 * and builds the result from what is stored.
 */
#include "VantorCore/Readings/HDDWatch.hpp"

#include <algorithm>

namespace hddWatchFile {
namespace {

template <class Map> void keepOnly(Map& map, const std::set<std::string>& present) {
    // Erasing invalidates the iterator, so the loop goes on from the one that erase returns.
    for (auto it = map.begin(); it != map.end();) it = present.count(it->first) ? std::next(it) : map.erase(it);
}

}  // namespace
}  // namespace hddWatchFile

bool HDDWatch::due(const HDDHealth::Unit& unit, Date now) const {
    auto found = lastTry.find(unit.id);
    return found == lastTry.end() || Clock::secondsBetween(found->second, now) >= interval;
}

bool HDDWatch::busy(const HDDHealth::Unit& unit) const {
    if (!unit.activity) return false;
    auto found = lastActivity.find(unit.id);
    // A drive seen for the first time is not busy: one update must store its counter first. A
    // counter that went down also counts as a change.
    return found != lastActivity.end() && found->second != *unit.activity;
}

HDDWatch::Result HDDWatch::update(const std::vector<HDDHealth::Unit>& units, const std::vector<HDDHealth>& newReadings,
                                  const std::set<std::string>& tried, Date now) {
    std::set<std::string> present;
    for (const HDDHealth::Unit& unit : units) present.insert(unit.id);
    hddWatchFile::keepOnly(lastTry, present);
    hddWatchFile::keepOnly(lastActivity, present);
    hddWatchFile::keepOnly(readings, present);

    for (const HDDHealth::Unit& unit : units) {
        // The try counts even when it gave no reading, so a failing drive waits out the interval
        // too.
        if (tried.count(unit.id)) lastTry[unit.id] = now;
        if (unit.activity) lastActivity[unit.id] = *unit.activity;
    }
    for (HDDHealth reading : newReadings) {
        auto stored = readings.find(reading.id);
        if (stored != readings.end()) {
            // With 5 stored and 8 newly read, the new reading carries 5 as its baseline. A drive's
            // first reading keeps the baselines it came with.
            reading.reallocatedBefore = stored->second.reallocated;
            reading.crcErrorsBefore = stored->second.crcErrors;
        }
        readings.insert_or_assign(reading.id, std::move(reading));
    }

    Result result;
    for (const HDDHealth::Unit& unit : units) {
        auto stored = readings.find(unit.id);
        if (stored != readings.end()) result.readings.push_back(stored->second);
        else result.waiting.push_back(unit.name);
    }
    return result;
}
