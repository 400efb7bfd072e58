#pragma once
// What the popover's system section shows for one sensor reading, as plain rows: each
// with its identity (rows update in place by it), symbol, text, help and whether it is
// drawn in orange. The fan controls under the rows are a view of their own.

#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Readings/ZombieReport.hpp"

#include <optional>
#include <string>
#include <vector>

struct SystemRow {
    std::string key;  // "temperature", "link:<bsd name>", "fan:<id>", …
    std::string symbol;
    std::string text;
    std::string help;  // empty: none
    bool warning = false;

    friend bool operator==(const SystemRow&, const SystemRow&) = default;
};

// The rows from temperatures to the uptime, in order; those whose reading is missing
// are left out.
std::vector<SystemRow> systemRows(const SensorReport& sensors, const std::optional<ZombieReport>& zombies);

// One row per fan, or the passive-cooling row when the machine reports none.
std::vector<SystemRow> fanRows(const SensorReport& sensors);
// "Вентилятор 1: 1,200 об/мин" for the fan with id 0.
std::string fanRowText(const FanInfo& fan);

// Whether the fan controls follow the fan rows: with fans always, without them only
// while `FanHelperDebug` is set.
bool fanControlsShown(const SensorReport& sensors, bool helperDebug);
