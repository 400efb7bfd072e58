#pragma once
// The entries the cleanup, uninstaller and low-disk pictures pick from live lists: the
// app with the most leftovers, the apps not running, the advice that is safe to follow,
// the items a cleanup proposes and the app the uninstaller pictures show.

#include "Tavrin_Kelvane/Render/DemoRecords.hpp"

#include <functional>
#include <optional>
#include <vector>

namespace Render {

// The pair with the most leftovers, the earlier one on a tie; none for an empty list.
std::optional<AppLeftovers> mostLeftovers(const std::vector<AppLeftovers>& pairs);

// The apps not running, in order.
std::vector<Uninstall::App> notRunning(const std::vector<Uninstall::App>& apps);

// The advice entries whose kind is safe to remove, in order.
std::vector<DiskUsage::Advice> safeAdvice(const std::vector<DiskUsage::Advice>& advice);

// The ids of the items the demonstration cleanup proposes: the first two recommended
// ones (fewer when fewer are), in list order.
std::vector<std::string> proposedCleanup(const std::vector<Cleanup::Item>& items);

// Leftovers a picture shows an app with: more than this many and the search stops there.
inline constexpr std::size_t enoughLeftovers = 2;

// The app the uninstaller pictures show, of `idle` in order: the first with more than two
// leftovers (those after it are never looked into), else the one with the most, the
// earlier on a tie; none without apps.
std::optional<AppLeftovers> uninstallDemoApp(
    const std::vector<Uninstall::App>& idle,
    const std::function<std::vector<Uninstall::Leftover>(const Uninstall::App&)>& leftoversOf);

}  // namespace Render
