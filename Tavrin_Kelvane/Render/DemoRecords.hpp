#pragma once
// Demonstration data the pictures derive from real or demo records: the ids of a cleanup
// proposal, apps paired with their leftovers, the sizes of disk advice and fans shown as
// forced. Nothing here keeps state.

#include "VantorCore/Disk/Cleanup.hpp"
#include "VantorCore/Disk/DiskUsage.hpp"
#include "VantorCore/Readings/SMCFanInfo.hpp"
#include "VantorCore/Relocation/Uninstall.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace Render {

using AppLeftovers = std::pair<Uninstall::App, std::vector<Uninstall::Leftover>>;

// Seconds each app's leftovers may take to find and measure.
inline constexpr double leftoverTimeout = 20.0;
// The speed, and the target, of a fan shown as forced.
inline constexpr double forcedRPM = 4000.0;

// The items' ids, in order.
std::vector<std::string> demoItemIDs(std::span<const Cleanup::Item> items);

// One app's leftovers against all installed apps, measured, in the user's home folder.
// Apps are looked into one at a time: the pictures stop at the first that has enough.
std::vector<Uninstall::Leftover> demoLeftoversOf(const Uninstall::App& app, const std::vector<Uninstall::App>& others);

// The advice entries' sizes, in order.
std::vector<std::int64_t> adviceBytes(const std::vector<DiskUsage::Advice>& advice);

// Every fan at the forced speed, its target the same, driven by hand; ids and ranges kept.
std::vector<FanInfo> demoForcedFans(const std::vector<FanInfo>& fans);

}  // namespace Render
