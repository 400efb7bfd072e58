#pragma once
// The application's menu bar: the main item, always there, and in the separate layout one
// more item for each metric the owner listed. The items follow the settings live: each
// published sample redraws them and reads the settings document again, so a change made
// elsewhere (the settings window, another process) shows within a tick.

#include "Tavrin_Kelvane/MenuBar/BarMetric.hpp"
#include "Tavrin_Kelvane/MenuBar/BarSettings.hpp"

#include <QObject>

#include <map>
#include <memory>
#include <optional>

class MenuBarItem;
class MenuBarPopover;
class Monitor;
class UserDefaults;

class MenuBarScene : public QObject {
    Q_OBJECT

public:
    // `defaults`: the application's settings document (none: the defaults apply and
    // nothing is written).
    MenuBarScene(Monitor& monitor, std::optional<UserDefaults> defaults, QObject* parent = nullptr);
    ~MenuBarScene() override;

    // Whether the metric has an item of its own now.
    bool isMetricInserted(BarMetric metric) const;
    // The menu bar reports a metric's item inserted or taken out; taking it out drops the
    // metric from "barMetrics", so it stays away until the owner lists it again.
    void setMetricInserted(BarMetric metric, bool inserted);

    const BarSettings& settings() const { return settings_; }
    MenuBarItem& mainItem() { return *main_; }
    // The metric's own item, when it has one.
    MenuBarItem* metricItem(BarMetric metric);
    MenuBarPopover& popover() { return *popover_; }

    // Reads the settings again, adds or removes the metric items and redraws every item.
    void refresh();

private:
    void redraw();

    Monitor& monitor_;
    std::unique_ptr<UserDefaults> defaults_;
    BarSettings settings_;
    std::unique_ptr<MenuBarPopover> popover_;
    std::unique_ptr<MenuBarItem> main_;
    std::map<BarMetric, std::unique_ptr<MenuBarItem>> metrics_;
};
