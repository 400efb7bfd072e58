#pragma once
// The overview list of the monitor page as plain values: one row per subject (processor,
// memory, temperature, video, disk, network, power, devices) with its value, its scale,
// its two-hour line from the load trace and what is behind it. Built anew on every
// redraw from the shown snapshot and trace; keeps nothing.

#include "Tavrin_Kelvane/MonitorWindow/MonitorModule.hpp"
#include "TavrinDesign/HistoryPoints.hpp"
#include "TavrinDesign/Measure.hpp"
#include "VantorCore/Fans/FanController.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>
#include <string>
#include <vector>

struct OverviewRow {
    MonitorModule module = MonitorModule::cpu;
    std::string title;
    std::string value;  // formatted; "—" for a figure that is not a finite number
    std::string unit;   // may be empty
    std::optional<TavrinDesign::TavrinMeasure> measure;
    std::vector<TavrinDesign::HistoryPoint> line;  // may be empty
    std::optional<std::string> who;

    friend bool operator==(const OverviewRow&, const OverviewRow&) = default;
};

// The rows in the page's order; rows whose readings are missing are left out. The
// temperature row names the fan preset in force (`fans.effectivePreset()`) when the
// snapshot lists fans.
std::vector<OverviewRow> overviewRows(const VantorSnapshot& snapshot, const std::vector<LoadTrace::Sample>& trace,
                                      const FanController& fans);

// "<name> <cpuPercent rounded, halves away from zero> %": "Firefox 13 %".
std::string appShareText(const AppGroup& app);

// Whether `bundleID` is this application's own (its apps entry is never named as a consumer).
bool isOwnApp(const std::optional<std::string>& bundleID);
