/*
 * Keeps the module selection and the held sample that decide what the page shows. The starting
 * selection comes from a request or from the first appearance, whichever is first, and later
 * requests and row presses change it.
 */
#include "Tavrin_Kelvane/MonitorWindow/MonitorPageState.hpp"

MonitorPageState::MonitorPageState(const std::optional<OverviewOpen>& open) {
    if (!open) return;
    selected_ = open->module;
    started_ = true;
}

void MonitorPageState::appear(std::optional<MeterStyle> style) {
    if (started_) return;
    started_ = true;
    const MeterStyle shown = style.value_or(MeterStyle::bars);
    if (shown == MeterStyle::charts || shown == MeterStyle::dials) selected_ = MonitorModule::cpu;
    else selected_.reset();
}

void MonitorPageState::request(const std::optional<OverviewOpen>& open) {
    if (!open) return;
    selected_ = open->module;
    // A request that comes before the first appearance stands, as one the page was built with.
    started_ = true;
}

void MonitorPageState::pressRow(MonitorModule module) {
    // An empty selection equals no module, so a first press opens the card and a second on the
    // same row closes it.
    if (selected_ == module) selected_.reset();
    else selected_ = module;
}

bool MonitorPageState::pause(const std::optional<VantorSnapshot>& snapshot, const MetricHistory& history,
                             const LoadTrace& trace) {
    if (!snapshot) return false;
    held_ = Held{*snapshot, history, trace};
    return true;
}

const VantorSnapshot* MonitorPageState::shownSnapshot(const std::optional<VantorSnapshot>& live) const {
    // The pointer leads into the held copy or into `live`, so it must not outlive a resume or a
    // change of the live snapshot.
    if (held_) return &held_->snapshot;
    return live ? &*live : nullptr;
}
