#pragma once
// The power supplies the kernel knows (/sys/class/power_supply/<name>): batteries, mains
// adapters, USB ports that deliver power, and the batteries of connected devices.

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace PowerSupply {

// One supply with the attributes it exposes, as the kernel prints them (trimmed).
// Energies are in µWh, charges in µAh, power in µW, voltages in µV, currents in µA,
// times in seconds and "temp" in tenths of a degree Celsius.
struct Supply {
    std::string name;
    std::map<std::string, std::string> values;

    std::optional<std::string> text(const std::string& key) const;
    // A whole number; absent when missing or not a whole number.
    std::optional<std::int64_t> integer(const std::string& key) const;

    // "type" is "Battery" and "scope" is not "Device" (a device's own battery, such as
    // a wireless mouse, has scope "Device"), and "present" is not "0".
    bool isSystemBattery() const;
    // "type" is "Mains" or one of the USB kinds, and "scope" is not "Device".
    bool isAdapter() const;
};

// Every supply, sorted by name; empty when the folder cannot be read. Attributes that
// cannot be read (some drivers answer with an error) are left out.
std::vector<Supply> all(const std::filesystem::path& sysRoot = "/sys");

}  // namespace PowerSupply
