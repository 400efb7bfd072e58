/*
 * Builds the label for one metric's own item: the drawn part when the snapshot yields one, else
 * its symbol. The tooltip and short form are filled in along the way.
 */
#include "Tavrin_Kelvane/MenuBar/MetricLabel.hpp"

#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"

BarLabel metricLabel(BarMetric metric, const std::optional<VantorSnapshot>& snapshot, const MetricHistory& history,
                     const TrafficHistory& traffic, const BarSettings& settings) {
    BarLabel label;
    label.tooltip = std::string(title(metric));
    std::optional<BarPart> part;
    if (snapshot) {
        part = makeBarPart(metric, settings.charts, settings.networkStyle, *snapshot, history, traffic, true);
        if (std::optional<std::string> detail = helpText(metric, *snapshot)) label.tooltip += "\n" + *detail;
    }
    label.shortLabel.symbol = std::string(symbol(metric).value_or(BarSymbols::cpu));
    if (part) {
        // The figure is copied before the next statement moves the part away, since text points
        // into it.
        if (const auto* text = std::get_if<TextPart>(&*part)) label.shortLabel.figure = text->value;
        label.content = menuBarImage(std::nullopt, {std::move(*part)});
    } else {
        // A metric without a symbol of its own falls back to the cpu symbol.
        label.content = SymbolContent{std::string(symbol(metric).value_or(BarSymbols::cpu))};
    }
    return label;
}
