#pragma once
// The four settings the menu-bar labels follow, read live from the application's
// settings document.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"

#include <string>

class UserDefaults;

struct BarSettings {
    // "barMetrics": the chosen metrics as the setting's text.
    std::string metrics = "cpu";
    // "barLayout": everything in the main item, or one item per metric.
    BarLayout layout = BarLayout::together;
    // "barNetworkStyle": network as two numbers or two bar rows.
    NetworkStyle networkStyle = NetworkStyle::numbers;
    // "barCharts": cpu and memory as bar charts instead of numbers.
    bool charts = false;

    bool operator==(const BarSettings&) const = default;
};

// The settings in `defaults`; a key that is missing, of another kind, or (for the two
// styles) not one of the raw values keeps its default.
BarSettings readBarSettings(const UserDefaults& defaults);
