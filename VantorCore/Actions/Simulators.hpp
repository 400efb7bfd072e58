#pragma once
// Stopping the iOS simulators: gently through `xcrun simctl`, or by force by killing
// the simulator device processes. Linux has no simulators and no xcrun; xcrun is looked
// up on PATH, so a compatible one can be installed, and without it the gentle way
// answers that it is not available.

#include "VantorCore/Readings/ProcessReading.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace Simulators {

// A simulator device process runs an executable whose path holds this.
inline constexpr std::string_view devicePathMark = "/CoreSimulator/";
// The devices' launch daemon.
inline constexpr std::string_view launchDaemonName = "launchd_sim";

// The simulator device processes of user `uid` in the table, ascending.
std::vector<std::int32_t> devicePids(const ProcessMap& table, std::uint32_t uid);

// The same in the order they are killed: the launch daemons first, then the rest,
// each part ascending.
std::vector<std::int32_t> killOrder(const ProcessMap& table, std::uint32_t uid);

struct ForceStop {
    int killed = 0;  // device processes found and sent SIGKILL
    int left = 0;    // device processes still there at the end

    friend bool operator==(const ForceStop&, const ForceStop&) = default;
};

// Sends SIGKILL to this user's device processes (only while each is still the process
// the table saw), then looks every half second, at least once, until none is left or
// `wait` seconds have passed. Nothing to kill gives {0, 0} at once.
ForceStop forceStopDevices(double wait);

struct Shutdown {
    bool ok = false;
    std::string message;

    friend bool operator==(const Shutdown&, const Shutdown&) = default;
};

// Runs "xcrun simctl shutdown all" with the xcrun found on PATH, within `timeout`
// seconds (killed with everything it started when it takes longer).
Shutdown shutDownAll(double timeout);
// The same with the xcrun at `xcrun`; an empty path means there is none.
Shutdown shutDownAll(double timeout, const std::string& xcrun);

// The answer for a shutdown that did not finish in `timeout` seconds; the limit is
// shown in whole seconds, cut (90.7 shows as 90).
std::string notFinishedMessage(double timeout);

}  // namespace Simulators
