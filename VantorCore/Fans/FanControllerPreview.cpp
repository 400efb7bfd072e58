// The controller as a documentation picture shows it: a state set from outside, with
// nothing sent to the helper and nothing stored.

#include "VantorCore/Fans/FanController.hpp"

void FanController::preview(const Preview& state) {
    previewed_ = true;
    pendingRestore_.reset();
    heldBack_ = false;
    message_.reset();
    stopRamp();
    heartbeat_.reset();
    follow_.reset();
    roster_ = FanRoster();
    previousIDs_.reset();
    lastFans_.clear();
    shownFans_.clear();
    helper_ = state.helper;
    preset_ = state.preset;
    hot_ = state.hot;
    cpuMax_ = state.cpuMax;
    applyingSince_ = state.applyingSince;
    publish();
}
