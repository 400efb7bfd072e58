// The published state of a demo fan controller, staged as a whole.
#include "VantorCore/Fans/FanController.hpp"

void FanController::preview(const Preview& shown) {
    previewed_ = true;
    pendingRestore_.reset();
    helper_ = shown.helper;
    preset_ = shown.preset;
    hot_ = shown.hot;
    cpuMax_ = shown.cpuMax;
    applyingSince_ = shown.applyingSince;
    publish();
}
