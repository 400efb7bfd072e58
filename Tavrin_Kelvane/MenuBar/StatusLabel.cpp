/*
 * Composes the main item's label from the snapshot's load level and the chosen metrics. The
 * metrics become parts first; the shape of that list then decides between a title with an icon and
 * one drawn image, and the same list supplies the short form's figure.
 */
#include "Tavrin_Kelvane/MenuBar/StatusLabel.hpp"

#include "Tavrin_Kelvane/MenuBar/BarMetricsSetting.hpp"
#include "Tavrin_Kelvane/MenuBar/BarPart.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSymbols.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "VantorCore/Compact/CompactStatus.hpp"

#include <vector>

namespace {

// The cpu number alone: one text part without a symbol.
const TextPart* plainText(const std::vector<BarPart>& parts) {
    // A second part, or a symbol on the only one, rules out the title form and leads to a drawn
    // image.
    if (parts.size() != 1) return nullptr;
    const auto* text = std::get_if<TextPart>(&parts.front());
    return text && !text->symbol ? text : nullptr;
}

// The value of the first part with one: the cpu number, or the first metric shown as text.
std::string leadingFigure(const std::vector<BarPart>& parts) {
    for (const BarPart& part : parts)
        if (const auto* text = std::get_if<TextPart>(&part)) return text->value;
    // With no text part, as when charts alone are shown, the figure stays empty.
    return {};
}

}  // namespace

BarLabel statusLabel(const std::optional<VantorSnapshot>& snapshot, const MetricHistory& history,
                     const TrafficHistory& traffic, const BarSettings& settings) {
    if (!snapshot) {
        const std::string empty(gaugeSymbol(std::nullopt));
        return {SymbolContent{empty}, {}, ShortLabel{empty, {}}};
    }

    // An empty list in the separate layout leaves the gauge alone, since each metric has its own
    // item there.
    const std::vector<BarMetric> metrics =
        settings.layout == BarLayout::separate ? std::vector<BarMetric>{} : parseBarMetrics(settings.metrics);
    std::vector<BarPart> parts;
    for (BarMetric metric : metrics) {
        std::optional<BarPart> part =
            makeBarPart(metric, settings.charts, settings.networkStyle, *snapshot, history, traffic, false);
        // Metrics without a value are skipped, so the rest close up in their listed order.
        if (part) parts.push_back(std::move(*part));
    }

    const LoadLevel level = snapshot->assessment.level;
    BarLabel label;
    // The pointer refers into parts, which must stay unchanged while it is used.
    if (const TextPart* text = plainText(parts)) {
        label.content = TitleContent{text->value, std::string(gaugeSymbol(level))};
    } else {
        label.content = menuBarImage(level, parts);
    }
    label.tooltip = Compact::line(*snapshot);
    label.shortLabel = ShortLabel{std::string(gaugeSymbol(level)), leadingFigure(parts)};
    return label;
}
