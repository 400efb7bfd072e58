#pragma once
// What the controller's delayed steps and replies hold instead of the controller: they
// find it through here and do nothing once it is gone.

#include "VantorCore/Fans/FanController.hpp"

#include <functional>
#include <memory>
#include <vector>

struct FanController::Shared {
    explicit Shared(FanController* self) : self(self) {}
    FanController* self;
    std::vector<std::weak_ptr<std::function<void()>>> observers;
};
