/*
 * Reads a fixed set of attribute files from each folder under class/power_supply into a map of
 * texts, one Supply per folder. The tests and number readings then work on that map alone and
 * touch no file again, so a Supply is a snapshot that stays as it was until all() is called anew.
 */
#include "Platform/PowerSupply.hpp"

#include "Platform/TextFile.hpp"

#include <algorithm>

namespace PowerSupply {

namespace {

// The attributes the readings use; a supply has many more, read none of them.
constexpr const char* attributes[] = {
    "type",        "scope",          "present",           "online",           "status",
    "capacity",    "cycle_count",    "energy_now",        "energy_full",      "energy_full_design",
    "charge_now",  "charge_full",    "charge_full_design", "power_now",       "current_now",
    "voltage_now", "time_to_empty_now", "time_to_full_now", "temp",          "voltage_max",
    "current_max", "model_name",     "manufacturer",
};

}  // namespace

std::optional<std::string> Supply::text(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return it->second;
}

std::optional<std::int64_t> Supply::integer(const std::string& key) const {
    auto it = values.find(key);
    if (it == values.end()) return std::nullopt;
    return TextFile::wholeNumber<std::int64_t>(it->second);
}

bool Supply::isSystemBattery() const {
    // A missing "scope" or "present" passes, since an empty optional differs from any text; a
    // missing "type" fails.
    return text("type") == "Battery" && text("scope") != "Device" && text("present") != "0";
}

bool Supply::isAdapter() const {
    auto type = text("type");
    if (!type || text("scope") == "Device") return false;
    // The prefix test takes in kinds such as "USB_C" and "USB_PD" along with plain "USB".
    return *type == "Mains" || type->rfind("USB", 0) == 0;
}

std::vector<Supply> all(const std::filesystem::path& sysRoot) {
    std::vector<Supply> out;
    std::error_code ec;
    // The error_code forms keep an unreadable folder from throwing. An error midway ends the loop
    // and keeps the supplies read so far.
    for (std::filesystem::directory_iterator it(sysRoot / "class/power_supply", ec), end; !ec && it != end;
         it.increment(ec)) {
        Supply supply;
        supply.name = it->path().filename().string();
        for (const char* key : attributes) {
            if (auto value = TextFile::readTrimmed(it->path() / key)) supply.values[key] = std::move(*value);
        }
        out.push_back(std::move(supply));
    }
    // Directory order is not fixed, so sorting keeps the list stable between calls. Names compare
    // as text: "BAT10" comes before "BAT2".
    std::sort(out.begin(), out.end(), [](const Supply& a, const Supply& b) { return a.name < b.name; });
    return out;
}

}  // namespace PowerSupply
