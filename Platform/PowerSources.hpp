#pragma once
// The machine's power sources as one list of descriptions: the UPSs that upsd (Network
// UPS Tools) serves, then the machine's own batteries from /sys/class/power_supply.
// Each description is a dictionary with these keys:
//
//   "Type"                text   "UPS" or "InternalBattery"
//   "Is Present"          flag   always true (absent sources are not listed)
//   "Name"                text   a UPS's device.model, else ups.model, else its upsd
//                                name; a battery's kernel name ("BAT0")
//   "Current Capacity"    whole  battery.charge, or the kernel's "capacity"; without
//                                it the battery's energy (or charge) now
//   "Max Capacity"        whole  100; with energy or charge, their value when full
//   "Power Source State"  text   "Battery Power" while the source runs on its battery,
//                                else "AC Power"
//   "Is Charging"         flag   ups.status holds CHRG; the battery's status "Charging"
//   "Time to Empty"       whole  minutes: battery.runtime / 60; the kernel's
//                                time_to_empty_now, else stored energy over the draw
//
// A key whose figure the source does not report is left out.

#include "Platform/NutClient.hpp"
#include "Platform/PowerSupply.hpp"
#include "Platform/PropertyList.hpp"

#include <filesystem>
#include <optional>
#include <vector>

namespace PowerSources {

using Description = PropertyList::Dictionary;

// Where the sources are read from.
struct Where {
    std::filesystem::path sysRoot = "/sys";
    Nut::Server ups;
    // The bound on one conversation with upsd.
    double upsSeconds = 1.0;
};

// Every source, UPSs first in upsd's order, then the batteries in name order. A upsd
// that is not there, stays silent or refuses counts as no UPS.
std::vector<Description> descriptions(const Where& where = {});

// One UPS's description from its upsd variables.
Description describeUps(const Nut::Ups& ups);

// The descriptions of the machine's own batteries among `supplies`. A battery runs on
// its battery while no mains or USB supply is online; where the kernel lists no such
// supply at all, while its status is "Discharging".
std::vector<Description> describeBatteries(const std::vector<PowerSupply::Supply>& supplies);

// The shutdown thresholds that upsd holds for the first UPS it lists.
struct Thresholds {
    // battery.charge.low, percent.
    std::optional<std::int64_t> chargeLow;
    // battery.runtime.low, seconds.
    std::optional<std::int64_t> runtimeLowSeconds;
};

// Asked with "GET VAR" on one connection within the bound; nothing when there is no UPS
// or upsd cannot be asked.
std::optional<Thresholds> upsThresholds(const Where& where = {});

// A decimal figure as upsd prints it ("87", "87.5", "-3"), truncated toward zero;
// nothing for anything else.
std::optional<std::int64_t> wholeFigure(const std::string& text);

}  // namespace PowerSources
