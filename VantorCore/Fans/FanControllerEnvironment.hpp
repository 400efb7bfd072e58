#pragma once
// What the fan controller runs on: its clock, the thread it lives on and its timers,
// where blocking work goes, how it reaches the helper and the service manager, and the
// user defaults it keeps the chosen preset in. The application fills it from its event
// loop; tests fill it with a clock they move by hand.

#include "Platform/Clock.hpp"
#include "Platform/UserDefaults.hpp"
#include "Platform/WorkQueue.hpp"
#include "VantorCore/Fans/FanHelperProtocol.hpp"
#include "VantorCore/Fans/FanHelperService.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// A timer on the controller's thread; it stops when it is destroyed.
class FanTimer {
public:
    virtual ~FanTimer() = default;
};

struct FanControllerEnvironment {
    std::function<Date()> now = Clock::now;
    // Hands work to the controller's thread (the GUI thread).
    WorkQueue main;
    // Runs blocking work (the service manager, fan readings) off that thread.
    WorkQueue background;
    // Runs `work` on the controller's thread after `seconds`, again every `seconds` when
    // `repeating`, until the timer is destroyed.
    std::function<std::unique_ptr<FanTimer>(double seconds, bool repeating, std::function<void()> work)> timer;
    // A connection to the helper; `invalidated` is called once, on any thread, when it
    // ends. Null when the helper cannot be reached.
    std::function<std::unique_ptr<FanHelperProtocol>(std::function<void()> invalidated)> connect;
    std::shared_ptr<FanHelperService> service;
    // A live reading of the fans (blocking; run in the background).
    std::function<std::vector<FanInfo>()> readFans;
    // The application's user defaults; nothing when they cannot be opened.
    std::function<std::optional<UserDefaults>()> defaults;
    // Calls `woke` on the controller's thread each time the machine wakes from sleep,
    // until the returned handle is destroyed.
    std::function<std::unique_ptr<FanTimer>(std::function<void()> woke)> wakeWatch;
    // Started to render screenshots: nothing is reinstalled or refreshed.
    bool render = false;
    // One line for the system log.
    std::function<void(const std::string&)> log;
};
