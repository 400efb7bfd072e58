/*
 * Turns one snapshot into separate menu-bar images: each metric is built as a bar part, drawn
 * alone, and appended behind the load symbol if it gave a picture.
 */
#include "Tavrin_Kelvane/Render/BarStrip.hpp"

#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

namespace Render {

std::string_view levelSymbol(LoadLevel level) {
    switch (level) {
    case LoadLevel::ok: return BarSymbols::gaugeLow;
    case LoadLevel::busy: return BarSymbols::gaugeHalf;
    case LoadLevel::overloaded: return BarSymbols::gaugeHigh;
    case LoadLevel::critical: return BarSymbols::warning;
    }
    // Reached only by a value outside the four enumerators; the switch has no default, so
    // compilers can warn when a new level is not handled.
    return BarSymbols::gaugeHalf;
}

// The history passed is empty because charts are off. A missing part and a null image both end as
// nullopt, which the strip skips.
std::optional<QImage> makeBarMetricImage(BarMetric metric, const VantorSnapshot& snapshot, const Monitor& monitor) {
    // Its own item: charts off, traffic as bars, cpu with its symbol.
    std::optional<BarPart> part =
        makeBarPart(metric, false, NetworkStyle::bars, snapshot, MetricHistory{}, monitor.traffic(), true);
    if (!part) return std::nullopt;
    QImage image = menuBarImage(std::nullopt, {std::move(*part)});
    if (image.isNull()) return std::nullopt;
    return image;
}

std::vector<QImage> makeSeparateBarStrip(const VantorSnapshot& snapshot, const Monitor& monitor) {
    // Added without a condition, so the strip has at least this one entry.
    std::vector<QImage> strip{symbolImage(levelSymbol(snapshot.assessment.level))};
    for (BarMetric metric : allBarMetrics)
        if (std::optional<QImage> image = makeBarMetricImage(metric, snapshot, monitor)) strip.push_back(std::move(*image));
    return strip;
}

}  // namespace Render
