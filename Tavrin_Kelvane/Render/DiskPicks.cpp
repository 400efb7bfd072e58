/*
 * Filters and picks from lists the caller holds, returning copies. The uninstaller's app is found
 * by searching one app at a time and falling back on the largest count when none has enough.
 */
#include "Tavrin_Kelvane/Render/DiskPicks.hpp"

namespace Render {

std::optional<AppLeftovers> mostLeftovers(const std::vector<AppLeftovers>& pairs) {
    const AppLeftovers* most = nullptr;
    for (const AppLeftovers& pair : pairs)
        if (!most || pair.second.size() > most->second.size()) most = &pair;
    if (!most) return std::nullopt;
    return *most;
}

std::vector<Uninstall::App> notRunning(const std::vector<Uninstall::App>& apps) {
    std::vector<Uninstall::App> idle;
    for (const Uninstall::App& app : apps)
        if (!app.running) idle.push_back(app);
    return idle;
}

std::vector<DiskUsage::Advice> safeAdvice(const std::vector<DiskUsage::Advice>& advice) {
    std::vector<DiskUsage::Advice> safe;
    for (const DiskUsage::Advice& entry : advice)
        if (entry.kind.safety == DiskUsage::Safety::safe) safe.push_back(entry);
    return safe;
}

std::vector<std::string> proposedCleanup(const std::vector<Cleanup::Item>& items) {
    constexpr std::size_t proposed = 2;
    std::vector<Cleanup::Item> recommended;
    for (const Cleanup::Item& item : items)
        if (item.recommended && recommended.size() < proposed) recommended.push_back(item);
    return demoItemIDs(recommended);
}

std::optional<AppLeftovers> uninstallDemoApp(
    const std::vector<Uninstall::App>& idle,
    const std::function<std::vector<Uninstall::Leftover>(const Uninstall::App&)>& leftoversOf) {
    std::vector<AppLeftovers> looked;
    for (const Uninstall::App& app : idle) {
        looked.emplace_back(app, leftoversOf(app));
        // Stops as soon as an app has three or more, since each search may take seconds. Counts of
        // 1, 2 and 5 return the third app and leave the rest unsearched; 1, 2 and 2 fall through
        // to mostLeftovers, which gives the second.
        if (looked.back().second.size() > enoughLeftovers) return looked.back();
    }
    return mostLeftovers(looked);
}

}  // namespace Render
