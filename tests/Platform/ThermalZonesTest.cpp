#include "Platform/ThermalZones.hpp"

#include "TestFolder.hpp"

#include <gtest/gtest.h>

#include <fstream>

namespace thermalZonesTest {
namespace {

using ThermalZones::State;

const std::filesystem::path laptop = std::filesystem::path(TAVRIN_FIXTURES) / "host/laptop";

void write(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file) << text;
}

// One zone at `temp` millidegrees with the given trips (type, millidegrees).
void zone(const std::filesystem::path& sys, int n, const std::string& temp,
          const std::vector<std::pair<std::string, std::string>>& trips) {
    auto folder = sys / "class/thermal" / ("thermal_zone" + std::to_string(n));
    write(folder / "type", "zone\n");
    if (!temp.empty()) write(folder / "temp", temp + "\n");
    for (size_t k = 0; k < trips.size(); ++k) {
        write(folder / ("trip_point_" + std::to_string(k) + "_type"), trips[k].first + "\n");
        write(folder / ("trip_point_" + std::to_string(k) + "_temp"), trips[k].second + "\n");
    }
}

TEST(ThermalZones, ReadsEnabledZonesWithTheirTrips) {
    auto zones = ThermalZones::read(laptop / "sys");
    ASSERT_EQ(zones.size(), 2u);  // the disabled zone is left out
    EXPECT_EQ(zones[0].type, "x86_pkg_temp");
    EXPECT_EQ(zones[0].celsius, 55.0);
    ASSERT_EQ(zones[0].trips.size(), 2u);
    EXPECT_EQ(zones[0].trips[1].type, "critical");
    EXPECT_EQ(zones[0].trips[1].celsius, 105.0);
    EXPECT_EQ(zones[1].trips.size(), 2u);  // the "hot" trip at 0 °C is unused
    // The ACPI zone at 82 °C is above 90 % of its 90 °C passive trip.
    EXPECT_EQ(ThermalZones::state(laptop / "sys"), State::fair);
}

TEST(ThermalZones, StateAtEachTripLevel) {
    const std::vector<std::pair<std::string, std::string>> trips = {
        {"active", "50000"}, {"passive", "80000"}, {"hot", "95000"}, {"critical", "100000"}};
    struct Case {
        std::string temp;
        State state;
    };
    const Case cases[] = {
        {"40000", State::nominal},   // below everything, above an active (fan) trip is not heat
        {"72000", State::nominal},   // exactly 90 % of the passive trip
        {"72001", State::fair},
        {"79999", State::fair},
        {"80000", State::serious},   // at the passive trip
        {"94999", State::serious},
        {"95000", State::critical},  // at the hot trip
        {"120000", State::critical},
        {"", State::unknown},        // the sensor gives no temperature
        {"garbage", State::unknown},
    };
    for (const Case& c : cases) {
        TestFolder folder;
        zone(folder.path(), 0, c.temp, trips);
        EXPECT_EQ(ThermalZones::state(folder.path()), c.state) << c.temp;
    }
}

TEST(ThermalZones, TheHottestZoneDecidesAndNoZonesIsUnknown) {
    TestFolder folder;
    EXPECT_EQ(ThermalZones::state(folder.path()), State::unknown);

    zone(folder.path(), 0, "60000", {{"passive", "100000"}});
    zone(folder.path(), 1, "30000", {});  // no trips: nominal whatever it reads
    EXPECT_EQ(ThermalZones::state(folder.path()), State::nominal);
    zone(folder.path(), 10, "101000", {{"critical", "100000"}});
    EXPECT_EQ(ThermalZones::state(folder.path()), State::critical);
    EXPECT_EQ(ThermalZones::read(folder.path()).back().celsius, 101.0);  // zones in number order: 0, 1, 10

    // Only a critical trip, and below it: nominal.
    TestFolder other;
    zone(other.path(), 0, "99000", {{"critical", "100000"}, {"passive", "-273000"}});
    EXPECT_EQ(ThermalZones::state(other.path()), State::nominal);
}

}  // namespace

}  // namespace thermalZonesTest
