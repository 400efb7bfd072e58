/*
 * Builds fan records by reading numbered keys from the controller, such as "F0Ac" for the first
 * fan's speed.
 */
#include "VantorCore/Readings/SMCFanInfo.hpp"

#include "VantorCore/Readings/SMC.hpp"

#include <cmath>

namespace {

std::string fanKey(int fan, const char* suffix) { return "F" + std::to_string(fan) + suffix; }

}  // namespace

bool FanInfo::isManual(int fan, const std::function<std::optional<double>(const std::string&)>& reader) {
    // A readable "md" settles the matter even when it is 0; "Md" is not consulted then.
    if (auto forced = reader(fanKey(fan, "md"))) return *forced == 1;
    return reader(fanKey(fan, "Md")).value_or(0) == 1;
}

std::vector<FanInfo> FanInfo::read(const SMC& smc) {
    std::vector<FanInfo> fans;
    auto count = smc.number("FNum");
    if (!count || !std::isfinite(*count) || *count < 0) return fans;
    // The controller counts fans in a byte; a larger count is not a fan count.
    int n = static_cast<int>(std::min(std::trunc(*count), 255.0));
    auto reader = [&smc](const std::string& key) { return smc.number(key); };
    for (int i = 0; i < n; ++i) {
        auto rpm = smc.number(fanKey(i, "Ac"));
        // A skipped fan leaves a gap, so `id` may differ from the position in the vector.
        if (!rpm) continue;
        // Unreadable limits become 0, whereas an unreadable target stays absent.
        fans.emplace_back(i, *rpm, smc.number(fanKey(i, "Mn")).value_or(0), smc.number(fanKey(i, "Mx")).value_or(0),
                          smc.number(fanKey(i, "Tg")), isManual(i, reader));
    }
    return fans;
}
