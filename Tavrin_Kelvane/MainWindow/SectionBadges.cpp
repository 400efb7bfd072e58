/*
 * Turns figures handed in by the caller into the sidebar's badges, keeping no state; a figure that
 * calls for no attention gives no badge at all rather than an empty one.
 */
#include "Tavrin_Kelvane/MainWindow/SectionBadges.hpp"

#include "Tavrin_Kelvane/Popover/LoadPageFigures.hpp"

#include <algorithm>

namespace SectionBadges {

std::optional<Badge> updates(const std::optional<AppUpdates::Report>& report, bool ownRelease, std::size_t companions) {
    std::size_t count = companions + (ownRelease ? 1 : 0);
    // This app's own entry is skipped because ownRelease already stands for it: a report with this
    // app and two others, ownRelease true and one companion make 1 + 1 + 2 = 4.
    if (report)
        count += static_cast<std::size_t>(std::count_if(report->updates.begin(), report->updates.end(),
                                                        [](const AppUpdates::Update& u) { return u.name != "Tavrin Kelvane"; }));
    if (count == 0) return std::nullopt;
    return Badge{std::to_string(count), false};
}

std::optional<Badge> cleanup(std::optional<std::int64_t> bootFreeBytes, std::optional<std::int64_t> lowDiskGB) {
    // Unknown free space gives no badge, and neither does free space exactly at the threshold.
    if (!bootFreeBytes || *bootFreeBytes >= LoadPageFigures::lowDiskThreshold(lowDiskGB)) return std::nullopt;
    return Badge{"мало места", true};
}

std::optional<Badge> queue(std::size_t tickets) {
    if (tickets == 0) return std::nullopt;
    return Badge{std::to_string(tickets), false};
}

}  // namespace SectionBadges
