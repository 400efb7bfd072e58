#pragma once
// One network link as the internet guard sees it, and which interfaces must be ranked
// down so that a chosen link carries the traffic.

#include "VantorCore/Json/JsonCoding.hpp"

#include <optional>
#include <string>
#include <vector>

struct NetGuardService {
    std::string id;    // stable identifier of the link; also the configured link's id
    std::string name;  // what the owner sees; the interface name when there is no other
    std::string bsd;   // the interface name (eth0, wlan0)
    bool present = false;  // the link has an IPv4 default route now
    bool wifi = false;

    bool operator==(const NetGuardService&) const = default;

    // All five members are written and all five are required when read.
    template <class Io, class Self> static void fields(Io& io, Self& self) {
        io("id", self.id)("name", self.name)("bsd", self.bsd)("present", self.present)("wifi", self.wifi);
    }
};

namespace NetGuardSystem {

// The interface names to rank down so that the target link carries the traffic: of the
// present services in the order given, those ahead of the target's, each once and never
// the target's own interface. Empty without a target, when the target is missing or not
// present, or when it already comes first.
std::vector<std::string> demotions(const std::optional<std::string>& target, const std::vector<NetGuardService>& services);

}  // namespace NetGuardSystem
