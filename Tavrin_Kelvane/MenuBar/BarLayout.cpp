/*
 * Translates the menu bar's choices to and from the raw values kept in the settings, and decides
 * which metrics have an item of their own. The named choices go through one table each, read in
 * both directions, while the popover's pages travel as numbers. The functions keep no state and
 * write no setting: a changed value is handed back to the caller.
 */
#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"

#include "Tavrin_Kelvane/MenuBar/BarMetricsSetting.hpp"
#include "VantorCore/Text/RawNames.hpp"

#include <algorithm>
#include <utility>

namespace {

// One table serves both directions, so a name changed here also changes which stored values are
// recognised.
constexpr std::pair<BarLayout, std::string_view> layoutNames[] = {
    {BarLayout::together, "together"},
    {BarLayout::separate, "separate"},
};
constexpr std::pair<NetworkStyle, std::string_view> networkStyleNames[] = {
    {NetworkStyle::numbers, "numbers"},
    {NetworkStyle::bars, "bars"},
};
constexpr std::pair<MeterStyle, std::string_view> meterStyleNames[] = {
    {MeterStyle::bars, "bars"},
    {MeterStyle::charts, "charts"},
    {MeterStyle::dials, "dials"},
};

}  // namespace

std::string_view rawValue(BarLayout layout) { return RawNames::nameOf(layoutNames, layout); }
std::string_view rawValue(NetworkStyle style) { return RawNames::nameOf(networkStyleNames, style); }
std::string_view rawValue(MeterStyle style) { return RawNames::nameOf(meterStyleNames, style); }
int rawValue(MenuPage page) { return static_cast<int>(page); }

std::optional<BarLayout> barLayoutFrom(std::string_view raw) { return RawNames::valueOf(layoutNames, raw); }
std::optional<NetworkStyle> networkStyleFrom(std::string_view raw) { return RawNames::valueOf(networkStyleNames, raw); }
std::optional<MeterStyle> meterStyleFrom(std::string_view raw) { return RawNames::valueOf(meterStyleNames, raw); }

std::optional<MenuPage> menuPageFrom(int raw) {
    // The cast checks nothing, so the range is tested first: 3 gives the log page, -1 and 4 give
    // none. The bound relies on log being the last page.
    if (raw < 0 || raw > rawValue(MenuPage::log)) return std::nullopt;
    return static_cast<MenuPage>(raw);
}

bool isMetricInserted(BarMetric metric, BarLayout layout, std::string_view bar) {
    if (layout != BarLayout::separate) return false;
    const std::vector<BarMetric> listed = parseBarMetrics(bar);
    return std::find(listed.begin(), listed.end(), metric) != listed.end();
}

std::optional<std::string> afterMetricInserted(BarMetric metric, bool inserted, BarLayout layout, std::string_view bar) {
    // No value means there is nothing to store. The test for being listed also makes a repeated
    // removal report harmless, since the metric is gone from the setting after the first.
    if (inserted || !isMetricInserted(metric, layout, bar)) return std::nullopt;
    return removingBarMetric(bar, metric);
}
