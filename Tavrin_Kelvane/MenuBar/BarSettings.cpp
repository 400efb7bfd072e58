/*
 * Starts from the defaults in the struct and replaces a field only when its key yields a usable
 * value, so one bad entry leaves the other settings unaffected.
 */
#include "Tavrin_Kelvane/MenuBar/BarSettings.hpp"

#include "Platform/UserDefaults.hpp"

BarSettings readBarSettings(const UserDefaults& defaults) {
    BarSettings settings;
    if (std::optional<std::string> metrics = defaults.text("barMetrics")) settings.metrics = *metrics;
    if (std::optional<std::string> layout = defaults.text("barLayout")) {
        // An unknown word yields no layout, and value_or then keeps the default already in the
        // field.
        settings.layout = barLayoutFrom(*layout).value_or(settings.layout);
    }
    if (std::optional<std::string> style = defaults.text("barNetworkStyle")) {
        settings.networkStyle = networkStyleFrom(*style).value_or(settings.networkStyle);
    }
    settings.charts = defaults.flag("barCharts").value_or(settings.charts);
    return settings;
}
