/*
 * Filters the services to the present ones, finds the target among them and collects the
 * interfaces standing before it.
 */
#include "VantorCore/NetGuard/NetGuardService.hpp"

#include <algorithm>

namespace NetGuardSystem {

std::vector<std::string> demotions(const std::optional<std::string>& target, const std::vector<NetGuardService>& services) {
    if (!target) return {};
    std::vector<const NetGuardService*> present;
    for (const NetGuardService& s : services) {
        if (s.present) present.push_back(&s);
    }
    auto found = std::find_if(present.begin(), present.end(), [&](const NetGuardService* s) { return s->id == *target; });
    if (found == present.end() || found == present.begin()) return {};
    const std::string& own = (*found)->bsd;
    std::vector<std::string> names;
    for (auto it = present.begin(); it != found; ++it) {
        const std::string& bsd = (*it)->bsd;
        // Services may share an interface: for eth0, wlan0, wlan0, usb0 with the target on usb0
        // the result is eth0, wlan0.
        if (bsd == own || std::find(names.begin(), names.end(), bsd) != names.end()) continue;
        names.push_back(bsd);
    }
    return names;
}

}  // namespace NetGuardSystem
