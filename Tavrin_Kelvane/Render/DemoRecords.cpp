/*
 * Plain conversions that build new values from their arguments, except the leftover search, which
 * hands over to the uninstaller's own search with a fixed time limit.
 */
#include "Tavrin_Kelvane/Render/DemoRecords.hpp"

namespace Render {

std::vector<std::string> demoItemIDs(std::span<const Cleanup::Item> items) {
    std::vector<std::string> ids;
    ids.reserve(items.size());
    for (const Cleanup::Item& item : items) ids.push_back(item.id);
    return ids;
}

std::vector<Uninstall::Leftover> demoLeftoversOf(const Uninstall::App& app, const std::vector<Uninstall::App>& others) {
    // The limit is given per call, so looking into five apps in turn may take up to 100 s.
    return Uninstall::leftovers(app, others, true, leftoverTimeout, Uninstall::home());
}

std::vector<std::int64_t> adviceBytes(const std::vector<DiskUsage::Advice>& advice) {
    std::vector<std::int64_t> bytes;
    bytes.reserve(advice.size());
    for (const DiskUsage::Advice& entry : advice) bytes.push_back(entry.bytes);
    return bytes;
}

std::vector<FanInfo> demoForcedFans(const std::vector<FanInfo>& fans) {
    // Works on a copy, so the caller's readings stay as they were.
    std::vector<FanInfo> forced = fans;
    for (FanInfo& fan : forced) {
        fan.rpm = forcedRPM;
        fan.targetRPM = forcedRPM;
        fan.manual = true;
    }
    return forced;
}

}  // namespace Render
