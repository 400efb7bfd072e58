#pragma once
// The fan pictures' eight scenarios (the helper's state, the preset, whether the machine
// counts as hot and whether a preset is on its way) and their two demo fans.

#include "VantorCore/Fans/FanController.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Render {

struct FanScenario {
    const char* name;  // the popover picture's file; the others add a prefix
    FanController::HelperState::Kind helper;
    FanPreset preset;
    bool hot;
    bool applying;

    // The CPU temperature shown: 86 °C when hot, else 61 °C.
    double cpuCelsius() const { return hot ? 86.0 : 61.0; }
};

// In the order they are drawn.
std::span<const FanScenario> fanScenarios();

// The four pictures of a scenario, in order: its name, "card-", "card-narrow-" and
// "settings-" before it.
enum class FanPicture { popover, card, narrowCard, pane };
struct FanPage {
    const FanScenario* scenario;
    FanPicture picture;
};
// The scenario page a file names; none for any other file.
std::optional<FanPage> fanPage(std::string_view file);

// Two fans at their idle speeds, no target, left to the system.
std::vector<FanInfo> demoFans();

// The state a scenario shows; the helper's reason is empty.
FanController::Preview previewOf(const FanScenario& scenario, Date now);

}  // namespace Render
