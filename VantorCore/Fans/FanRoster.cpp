/*
 * Folds each reading into a map ordered by fan id, with a second map counting the readings in a
 * row that lacked a fan.
 */
#include "VantorCore/Fans/FanRoster.hpp"

#include <set>

std::vector<FanInfo> FanRoster::merge(const std::vector<FanInfo>& reading) {
    std::set<int> seen;
    for (const FanInfo& fan : reading) {
        known_[fan.id] = fan;
        missing_.erase(fan.id);
        seen.insert(fan.id);
    }
    for (auto it = known_.begin(); it != known_.end();) {
        // Misses count 1, 2, 3, and only 3 drops the fan.
        if (!seen.contains(it->first) && ++missing_[it->first] > 2) {
            missing_.erase(it->first);
            it = known_.erase(it);
        } else {
            ++it;
        }
    }
    std::vector<FanInfo> shown;
    for (const auto& [id, fan] : known_) shown.push_back(fan);
    return shown;
}
