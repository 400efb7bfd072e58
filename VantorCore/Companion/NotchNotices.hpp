#pragma once
// The notices of the notch companion app, derived from one gathered set of readings and
// ordered most severe first. Pure computation over the values passed in.

#include "Platform/Clock.hpp"
#include "VantorCore/Advisor/LoadLevel.hpp"
#include "VantorCore/Alerts/DiskVerdict.hpp"
#include "VantorCore/Companion/NotchActivities.hpp"
#include "VantorCore/Companion/NotchNotice.hpp"
#include "VantorCore/Companion/ScreenBeacon.hpp"
#include "VantorCore/Assistant/PullRequestCheck.hpp"
#include "VantorCore/Guard/OverloadGuard.hpp"
#include "VantorCore/Lending/MacsBeacon.hpp"
#include "VantorCore/NetGuard/NetGuardStatus.hpp"
#include "VantorCore/NetTrail/VPNDrop.hpp"
#include "VantorCore/Queue/QueueRecord.hpp"
#include "VantorCore/Queue/QueueTicket.hpp"
#include "VantorCore/Readings/DeviceBattery.hpp"
#include "VantorCore/Readings/PowerReading.hpp"
#include "VantorCore/Readings/SensorReport.hpp"
#include "VantorCore/Store/Action.hpp"
#include "VantorCore/Store/QuitSuggestion.hpp"
#include "VantorCore/Updates/TestFlightWatches.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct VantorSnapshot;

namespace NotchNotices {

// Seconds after its end a badly ended job still gives a notice.
inline constexpr double failedFor = 900;
// Seconds after a VPN drop it still gives a notice.
inline constexpr double dropFor = 600;
// Seconds after a remote call or read by Claude it still gives a notice.
inline constexpr double remoteCallFor = 120;

struct Update {
    std::string name;
    std::string version;
    friend bool operator==(const Update&, const Update&) = default;
};

// Everything the builder reads. `take` fills the readings a snapshot holds; the caller
// sets the rest.
struct Inputs {
    std::vector<QueueTicket> tickets;
    bool simulatorsDown = false;
    std::vector<QueueRecord> history;
    std::optional<LoadLevel> level;
    std::vector<std::string> reasons;
    std::vector<OverloadGuard::Paused> paused;
    bool slowing = false;
    std::vector<QuitSuggestion> suggestions;
    std::optional<std::int64_t> freeBytes;
    std::int64_t lowDiskGB = 15;  // GiB
    std::optional<PowerReading> ups;
    std::optional<SensorReport::Battery> battery;
    std::vector<DeviceBattery> devices;
    std::vector<DiskVerdict> disks;
    std::optional<double> cpuMaxCelsius;
    std::optional<std::string> thermalState;
    std::vector<Update> updates;
    std::optional<NetGuardStatus> netGuard;
    std::vector<std::string> tunnelsUp;  // names of the VPNs now up
    std::vector<VPNDrop> drops;
    std::vector<ScreenBeacon::Stream> screens;
    std::vector<VantorStore::Action> journal;
    std::vector<NotchActivity> activities;
    std::vector<TestFlightWatch> watches;
    std::vector<PullRequestCheck> checks;
    std::vector<MacsBeacon::Mac> macs;
    std::string language = "en";

    // Level, load reasons (chosen by `language`), boot volume's free bytes, UPS, battery,
    // hottest CPU, device batteries, disk verdicts and thermal state from `snapshot`;
    // nothing changes without one. Does not set the `language` field.
    void take(const VantorSnapshot* snapshot, std::string_view language);
};

// Critical notices first, then warnings, then info; equal levels in the order made.
std::vector<NotchNotice> build(const Inputs& inputs, Date now);

// A warning or critical notice, or a ready TestFlight build.
bool needsOwner(const NotchNotice& notice);

}  // namespace NotchNotices
