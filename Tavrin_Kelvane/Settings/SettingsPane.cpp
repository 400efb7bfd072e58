/*
 * Holds the panes in one constant table and serves the lookups from it. A pane's texts come from
 * its row by index, parse scans the rows for an exact match, and visible filters them in table
 * order, so the table's order is also the tab order. shown builds on visible to turn a request
 * into a pane that has a tab.
 */
#include "Tavrin_Kelvane/Settings/SettingsPane.hpp"

#include <algorithm>

namespace SettingsPanes {

namespace {

struct Row {
    SettingsPane pane;
    std::string_view raw;
    std::string_view title;
    std::string_view symbol;
};

constexpr Row rows[] = {
    {SettingsPane::general, "general", "Основные", "gearshape"},
    {SettingsPane::menuBar, "menuBar", "Строка меню", "menubar.rectangle"},
    {SettingsPane::notifications, "notifications", "Уведомления", "bell.badge"},
    {SettingsPane::fans, "fans", "Вентиляторы", "fanblades"},
    {SettingsPane::internet, "internet", "Интернет", "network"},
    {SettingsPane::ai, "ai", "ИИ", "sparkles"},
    {SettingsPane::terminal, "terminal", "Терминал", "terminal"},
    {SettingsPane::companions, "companions", "Дополнения", "puzzlepiece.extension"},
};

// The enum value is the index, unchecked, so the rows must keep the enum's order: fans is 3 and
// reads the fourth row.
const Row& row(SettingsPane pane) { return rows[static_cast<std::size_t>(pane)]; }

}  // namespace

const std::vector<SettingsPane>& all() {
    static const std::vector<SettingsPane> panes = [] {
        std::vector<SettingsPane> out;
        for (const Row& r : rows) out.push_back(r.pane);
        return out;
    }();
    return panes;
}

std::string_view rawValue(SettingsPane pane) { return row(pane).raw; }

std::optional<SettingsPane> parse(std::string_view text) {
    for (const Row& r : rows)
        if (r.raw == text) return r.pane;
    return std::nullopt;
}

std::string_view title(SettingsPane pane) { return row(pane).title; }
std::string_view symbol(SettingsPane pane) { return row(pane).symbol; }

bool built(SettingsPane) { return true; }

std::vector<SettingsPane> visible(bool hasFans, bool hasTerminals) {
    std::vector<SettingsPane> out;
    for (const Row& r : rows)
        if (built(r.pane) && (r.pane != SettingsPane::fans || hasFans) && (r.pane != SettingsPane::terminal || hasTerminals))
            out.push_back(r.pane);
    return out;
}

SettingsPane shown(SettingsPane pane, bool hasFans, bool hasTerminals) {
    const std::vector<SettingsPane> tabs = visible(hasFans, hasTerminals);
    // The general pane passes the tests in visible whatever the flags, so the fallback has a tab:
    // terminal with hasTerminals false gives general.
    return std::ranges::find(tabs, pane) != tabs.end() ? pane : SettingsPane::general;
}

}  // namespace SettingsPanes
