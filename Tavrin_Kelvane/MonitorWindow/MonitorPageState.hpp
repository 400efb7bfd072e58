#pragma once
// What the monitor page holds of its own, apart from its widgets: which module's details
// card is open, whether the first appearance was handled, and the sample held while the
// page is paused. The shown snapshot, history and trace are the held ones while paused,
// else the monitor's live ones.

#include "Tavrin_Kelvane/MenuBar/BarLayout.hpp"
#include "Tavrin_Kelvane/MonitorWindow/OverviewOpen.hpp"
#include "VantorCore/Readings/LoadTrace.hpp"
#include "VantorCore/Readings/MetricHistory.hpp"
#include "VantorCore/Snapshot/VantorSnapshot.hpp"

#include <optional>

class MonitorPageState {
public:
    struct Held {
        VantorSnapshot snapshot;
        MetricHistory history;
        LoadTrace trace;
    };

    // A page built with a request shows its module and skips the first-appearance rule.
    explicit MonitorPageState(const std::optional<OverviewOpen>& open = std::nullopt);

    // The first appearance: "charts" and "dials" open the processor card, "bars" (the
    // default) none. Later appearances change nothing.
    void appear(std::optional<MeterStyle> style);
    // A request after the page was built: a present one selects its module (and, before
    // the first appearance, stands in for it); none changes nothing.
    void request(const std::optional<OverviewOpen>& open);
    // A row pressed: closes the card of its own module, else opens that module's.
    void pressRow(MonitorModule module);
    void close() { selected_.reset(); }

    // Pausing holds the live sample; without one the page stays live and this says false.
    bool pause(const std::optional<VantorSnapshot>& snapshot, const MetricHistory& history, const LoadTrace& trace);
    void resume() { held_.reset(); }

    const std::optional<MonitorModule>& selected() const { return selected_; }
    bool started() const { return started_; }
    bool paused() const { return held_.has_value(); }

    // The shown values, given the live ones.
    const VantorSnapshot* shownSnapshot(const std::optional<VantorSnapshot>& live) const;
    const MetricHistory& shownHistory(const MetricHistory& live) const { return held_ ? held_->history : live; }
    const LoadTrace& shownTrace(const LoadTrace& live) const { return held_ ? held_->trace : live; }

private:
    std::optional<MonitorModule> selected_;
    bool started_ = false;
    std::optional<Held> held_;
};
