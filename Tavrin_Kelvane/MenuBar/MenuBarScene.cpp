/*
 * Keeps the set of menu-bar items in step with the settings and the monitor. A published snapshot
 * leads to a refresh, which rereads the settings, creates or destroys metric items and then
 * redraws them all from the monitor's current data. Removal from an item's menu takes the same
 * path after the metric list is updated. The items share one popover.
 */
#include "Tavrin_Kelvane/MenuBar/MenuBarScene.hpp"

#include "Platform/UserDefaults.hpp"
#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarImage.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarItem.hpp"
#include "Tavrin_Kelvane/MenuBar/MenuBarPopover.hpp"
#include "Tavrin_Kelvane/MenuBar/MetricLabel.hpp"
#include "Tavrin_Kelvane/MenuBar/StatusLabel.hpp"
#include "Tavrin_Kelvane/Monitor/Monitor.hpp"

#include <cstdio>

MenuBarScene::MenuBarScene(Monitor& monitor, std::optional<UserDefaults> defaults, QObject* parent)
    : QObject(parent), monitor_(monitor) {
    if (defaults) defaults_ = std::make_unique<UserDefaults>(std::move(*defaults));
    popover_ = std::make_unique<MenuBarPopover>(monitor_);
    main_ = std::make_unique<MenuBarItem>(*popover_, false);
    connect(&monitor_, &Monitor::changed, this, [this](Monitor::Published which) {
        // Other kinds of publication cause no redraw; their data is picked up with the next
        // snapshot.
        if (which == Monitor::Published::snapshot) refresh();
    });
    // Gives the items their first content without waiting for a sample.
    refresh();
}

// Defined here because the unique_ptr members need complete types to destroy. Members go in
// reverse order of declaration, so the items are gone before the popover they refer to.
MenuBarScene::~MenuBarScene() = default;

bool MenuBarScene::isMetricInserted(BarMetric metric) const {
    // The leading :: picks the free function; the unqualified name would find this method.
    return ::isMetricInserted(metric, settings_.layout, settings_.metrics);
}

void MenuBarScene::setMetricInserted(BarMetric metric, bool inserted) {
    const std::optional<std::string> bar = afterMetricInserted(metric, inserted, settings_.layout, settings_.metrics);
    // No new list means that nothing is written and no item changes.
    if (!bar) return;
    if (defaults_) {
        try {
            defaults_->set("barMetrics", *bar);
        } catch (const DefaultsError& error) {
            // The item goes all the same; the setting is written again with the next change.
            std::fprintf(stderr, "tavrin-kelvane: %s\n", error.what());
        }
    }
    // Without a settings document refresh reads nothing, so this assignment alone carries the
    // change.
    settings_.metrics = *bar;
    refresh();
}

// The map keeps ownership: the pointer is valid only until a refresh takes the metric out.
MenuBarItem* MenuBarScene::metricItem(BarMetric metric) {
    auto found = metrics_.find(metric);
    return found == metrics_.end() ? nullptr : found->second.get();
}

void MenuBarScene::refresh() {
    if (defaults_) settings_ = readBarSettings(*defaults_);
    for (BarMetric metric : allBarMetrics) {
        const bool inserted = isMetricInserted(metric);
        auto found = metrics_.find(metric);
        if (inserted && found == metrics_.end()) {
            auto item = std::make_unique<MenuBarItem>(*popover_, true);
            // Queued: the item goes away with the metric, after its menu has finished.
            connect(item.get(), &MenuBarItem::removeRequested, this,
                    [this, metric] { setMetricInserted(metric, false); }, Qt::QueuedConnection);
            metrics_.emplace(metric, std::move(item));
        } else if (!inserted && found != metrics_.end()) {
            // Destroying the item also hides its tray icon.
            metrics_.erase(found);
        }
    }
    // Items created above have no icon until this call shows them.
    redraw();
}

void MenuBarScene::redraw() {
    const BarLabel status = statusLabel(monitor_.snapshot(), monitor_.history(), monitor_.traffic(), settings_);
    main_->show(labelImage(status), status.shortLabel, QString::fromStdString(status.tooltip));
    for (auto& [metric, item] : metrics_) {
        const BarLabel label = metricLabel(metric, monitor_.snapshot(), monitor_.history(), monitor_.traffic(), settings_);
        item->show(labelImage(label), label.shortLabel, QString::fromStdString(label.tooltip));
    }
}
