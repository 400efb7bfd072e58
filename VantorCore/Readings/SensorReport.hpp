/*
 * Holds one reading as plain data, with no logic beyond comparison and a field list. Sensors::read
 * starts from the defaults and fills them in, so an optional left empty means that no value was
 * obtained, which differs from a measured 0. The nested records and the report each hand their
 * members to `io` by name.
 */
#pragma once
// The machine's physical state in one reading: model and CPU, operating system and
// uptime, temperatures, fans, power, GPU use, battery, UPS, and network and disk rates.

#include "VantorCore/Json/JsonCoding.hpp"
#include "VantorCore/Readings/NetworkConnection.hpp"
#include "VantorCore/Readings/PowerReading.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <optional>
#include <string>
#include <vector>

struct SensorReport {
    struct Temperature {
        std::string name;       // the sensor's name
        double celsius = 0;     // rounded to one decimal

        friend bool operator==(const Temperature&, const Temperature&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("name", self.name)("celsius", self.celsius);
        }
    };

    struct Battery {
        int percent = 0;
        bool charging = false;
        // Kept apart from `charging`, since a machine on AC power need not be charging its
        // battery.
        bool onAC = false;
        std::optional<int> minutesLeft;
        std::optional<int> cycleCount;
        std::optional<int> healthPercent;   // at most 100
        std::optional<double> celsius;
        std::optional<int> adapterWatts;

        friend bool operator==(const Battery&, const Battery&) = default;
        template <class Io, class Self> static void fields(Io& io, Self& self) {
            io("percent", self.percent)("charging", self.charging)("onAC", self.onAC)(
                "minutesLeft", self.minutesLeft)("cycleCount", self.cycleCount)(
                "healthPercent", self.healthPercent)("celsius", self.celsius)("adapterWatts", self.adapterWatts);
        }
    };

    std::string model;
    std::string chip;
    std::string osVersion;
    double uptimeSeconds = 0;
    std::optional<double> cpuCelsius;
    std::optional<double> cpuMaxCelsius;
    std::optional<double> gpuCelsius;
    std::optional<double> socMaxCelsius;
    std::vector<Temperature> temperatures;
    std::vector<FanInfo> fans;
    // Sensors::read sets this from `fans` once that list is filled; code that changes one must
    // keep the other in step.
    bool hasFans = false;
    // Sensors::read leaves this empty unless the figure is above 0 and below 1000.
    std::optional<double> systemWatts;
    std::optional<int> gpuPercent;
    std::optional<Battery> battery;
    // Set only for a power reading of kind `ups`; another kind leaves it empty.
    std::optional<PowerReading> ups;
    // The network and disk rates are plain numbers, so 0 can mean an idle machine or a reading
    // taken without earlier counters.
    double networkInBytesPerSec = 0;
    double networkOutBytesPerSec = 0;
    std::optional<std::vector<NetworkConnection>> connections;
    double diskReadBytesPerSec = 0;
    double diskWriteBytesPerSec = 0;

    // Compares member by member, with doubles matched exactly; a NaN in any of them would make a
    // report unequal to itself.
    friend bool operator==(const SensorReport&, const SensorReport&) = default;
    // `Self` is deduced, so one list serves const and mutable reports. A new member has to be
    // added here by hand, as nothing else ties members to their names.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("model", self.model)("chip", self.chip)("osVersion", self.osVersion)("uptimeSeconds", self.uptimeSeconds)(
            "cpuCelsius", self.cpuCelsius)("cpuMaxCelsius", self.cpuMaxCelsius)("gpuCelsius", self.gpuCelsius)(
            "socMaxCelsius", self.socMaxCelsius)("temperatures", self.temperatures)("fans", self.fans)(
            "hasFans", self.hasFans)("systemWatts", self.systemWatts)("gpuPercent", self.gpuPercent)(
            "battery", self.battery)("ups", self.ups)("networkInBytesPerSec", self.networkInBytesPerSec)(
            "networkOutBytesPerSec", self.networkOutBytesPerSec)("connections", self.connections)(
            "diskReadBytesPerSec", self.diskReadBytesPerSec)("diskWriteBytesPerSec", self.diskWriteBytesPerSec);
    }
};
