#include "VantorCore/Fans/FanController.hpp"

namespace {

constexpr const char* noHelper = "no privileged helper in this build";

}  // namespace

std::string FanController::HelperState::description() const {
    switch (kind) {
    case Kind::unavailable:
        return "unavailable(\"" + reason + "\")";
    case Kind::notInstalled:
        return "notInstalled";
    case Kind::needsApproval:
        return "needsApproval";
    case Kind::ready:
        return "ready";
    }
    return "notInstalled";
}

FanController::FanController() : helper_{HelperState::Kind::unavailable, noHelper} {}

void FanController::update(const std::vector<FanInfo>& fans, std::optional<double>) { lastFans_ = fans; }

void FanController::refreshHelperState(double) {}

void FanController::registerHelper() {}

void FanController::reinstall(const std::function<void()>& completion) {
    if (completion) completion();
}

void FanController::clearLastRank() {}

void FanController::resetAll() {}
