// The first pictures of a run: the popover on three of its pages and every pane of the
// settings that has a picture of its own, as the run's monitor shows them. Nothing is
// staged for them beyond what the run itself published.
#include "Tavrin_Kelvane/Render/Pages.hpp"

#include "Tavrin_Kelvane/Render/ViewPictures.hpp"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Render {

namespace popoverPageFiles {
namespace {

constexpr std::array<std::pair<std::string_view, MenuPage>, 3> menuFiles{{
    {"menu.png", MenuPage::load},
    {"menu-apps.png", MenuPage::apps},
    {"menu-system.png", MenuPage::system},
}};

// The picture of each pane; the terminal pane has none in this group.
constexpr std::array<std::pair<std::string_view, SettingsPane>, 7> paneFiles{{
    {"settings-general.png", SettingsPane::general},
    {"settings-menuBar.png", SettingsPane::menuBar},
    {"settings-notifications.png", SettingsPane::notifications},
    {"settings-fans.png", SettingsPane::fans},
    {"settings-internet.png", SettingsPane::internet},
    {"settings-ai.png", SettingsPane::ai},
    {"settings-companions.png", SettingsPane::companions},
}};

template <class Table>
auto lookUp(const Table& table, std::string_view file) -> std::optional<typename Table::value_type::second_type> {
    const auto found = std::ranges::find(table, file, &Table::value_type::first);
    if (found == table.end()) return std::nullopt;
    return found->second;
}

}  // namespace
}  // namespace popoverPageFiles

Outcome popoverPages(RenderRun& run, std::string_view file) {
    using namespace popoverPageFiles;
    if (const std::optional<MenuPage> page = lookUp(menuFiles, file)) {
        drawMenu(run, *page, std::string(file));
        return Outcome::drawn;
    }
    if (const std::optional<SettingsPane> pane = lookUp(paneFiles, file)) {
        // A render run counts fan control as available: the fans pane has its tab.
        const std::vector<SettingsPane> tabs = SettingsPanes::visible(true);
        if (std::ranges::find(tabs, *pane) == tabs.end()) return Outcome::skipped;
        drawSettingsPane(run, *pane, std::string(file));
        return Outcome::drawn;
    }
    return Outcome::notBuilt;
}

}  // namespace Render
