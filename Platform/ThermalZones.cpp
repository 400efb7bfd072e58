/*
 * Rates the machine's heat by walking the zone folders under sysfs and comparing each temperature
 * with that zone's own trip points. read collects the zones, zoneState rates one of them, and
 * stateOf keeps the worst rating; state chains the steps. Nothing is cached: read and state go
 * back to the files on every call, while stateOf works only on the list it is given.
 */
#include "Platform/ThermalZones.hpp"

#include "Platform/TextFile.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <utility>

namespace ThermalZones {

namespace {

namespace fs = std::filesystem;

constexpr int maximumTrips = 64;

// What is taken off both ends of a value; a carriage return stays part of the value.
constexpr std::string_view blanks = " \t\n";

std::optional<std::string> readWord(const fs::path& file) { return TextFile::readTrimmed(file, blanks); }

// The kernel gives temperatures in thousandths of a degree Celsius.
std::optional<double> readCelsius(const fs::path& file) {
    auto millis = TextFile::readWholeNumber(file, blanks);
    if (!millis) return std::nullopt;
    return static_cast<double>(*millis) / 1000.0;
}

// "thermal_zone12" -> 12.
std::optional<int> zoneNumber(const std::string& name) {
    constexpr std::string_view prefix = "thermal_zone";
    // A bare prefix is turned down here; below, the rest must be a number to its last character,
    // so "thermal_zone1x" gives nothing.
    if (name.size() <= prefix.size() || name.compare(0, prefix.size(), prefix) != 0) return std::nullopt;
    return TextFile::wholeNumber<int>(std::string_view(name).substr(prefix.size()));
}

// The enum lists unknown last, so its own order cannot serve; ranking unknown at 0 lets any rated
// zone replace it.
State worse(State a, State b) {
    auto rank = [](State s) {
        switch (s) {
            case State::unknown: return 0;
            case State::nominal: return 1;
            case State::fair: return 2;
            case State::serious: return 3;
            case State::critical: return 4;
        }
        return 0;
    };
    return rank(a) >= rank(b) ? a : b;
}

// The zone must have a temperature, as it is dereferenced unchecked. The lowest trip of each group
// counts: with passive at 80 and critical at 100, 70 is nominal, 75 fair (above 72), 80 serious
// and 100 critical.
State zoneState(const Zone& zone) {
    double t = *zone.celsius;
    std::optional<double> passive;
    std::optional<double> hot;
    for (const Trip& trip : zone.trips) {
        if (trip.type == "passive") passive = std::min(passive.value_or(trip.celsius), trip.celsius);
        if (trip.type == "hot" || trip.type == "critical") hot = std::min(hot.value_or(trip.celsius), trip.celsius);
    }
    if (hot && t >= *hot) return State::critical;
    if (passive && t >= *passive) return State::serious;
    if (passive && t > 0.9 * *passive) return State::fair;
    return State::nominal;
}

}  // namespace

std::vector<Zone> read(const fs::path& sys) {
    std::vector<std::pair<int, fs::path>> folders;
    std::error_code ec;
    fs::directory_iterator it(sys / "class/thermal", ec);
    for (; !ec && it != fs::directory_iterator(); it.increment(ec)) {
        if (auto n = zoneNumber(it->path().filename().string())) folders.emplace_back(*n, it->path());
    }
    // Directory order is unspecified; sorting by number puts zone 2 before zone 10, which sorting
    // by name would not.
    std::sort(folders.begin(), folders.end());

    std::vector<Zone> zones;
    for (const auto& [n, folder] : folders) {
        // A zone whose mode cannot be read compares unequal and stays in.
        if (readWord(folder / "mode") == "disabled") continue;
        Zone zone;
        zone.type = readWord(folder / "type").value_or("");
        zone.celsius = readCelsius(folder / "temp");
        for (int k = 0; k < maximumTrips; ++k) {
            std::string stem = "trip_point_" + std::to_string(k);
            auto type = readWord(folder / (stem + "_type"));
            // Trips are taken as numbered without gaps, so the first missing type ends the list.
            if (!type) break;
            // Firmware marks a trip it does not use with 0 or a negative temperature.
            auto celsius = readCelsius(folder / (stem + "_temp"));
            if (celsius && *celsius > 0) zone.trips.push_back(Trip{*type, *celsius});
        }
        zones.push_back(std::move(zone));
    }
    return zones;
}

State stateOf(const std::vector<Zone>& zones) {
    State state = State::unknown;
    for (const Zone& zone : zones) {
        if (zone.celsius) state = worse(state, zoneState(zone));
    }
    return state;
}

State state(const fs::path& sys) { return stateOf(read(sys)); }

}  // namespace ThermalZones
