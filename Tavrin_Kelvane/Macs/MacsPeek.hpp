#pragma once
// A short background look at the paired Macs that a companion app asks for: at most once a
// minute, and not while this machine runs on its battery, the links come up for ten
// seconds as for any viewer; then a summary of every paired Mac goes to macs-state.json
// for the companion apps and the links drop again. GUI thread only.

#include "Platform/Clock.hpp"
#include "Tavrin_Kelvane/Macs/MyMacs.hpp"
#include "VantorCore/Lending/MacsBeacon.hpp"

#include <filesystem>
#include <functional>

namespace MacsPeek {

// How long the links stay up for a look.
inline constexpr double lookSeconds = 10.0;

struct Surroundings {
    std::function<Date()> now = Clock::now;
    // Whether the power that now runs the machine comes from its battery; false when it
    // cannot be told.
    std::function<bool()> onBattery;
    // Runs `work` on the GUI thread `seconds` from now.
    std::function<void(double seconds, std::function<void()> work)> later;
    std::filesystem::path file = MacsBeacon::url();

    // This machine's batteries and a timer of the GUI thread.
    static Surroundings system();
};

// Starts a look on `macs` unless one runs, one started less than a minute ago, no Mac is
// paired or the machine runs on its battery; returns at once either way.
void peekIfDue(MyMacs& macs, const Surroundings& surroundings);
// The same on the application's list and this machine.
void peekIfDue();

// What a look writes of `peers` at `at`: a Mac counts as reachable while its link is up
// and it has told its status.
MacsBeacon::State summary(const std::vector<MyMacs::Peer>& peers, Date at);

}  // namespace MacsPeek
